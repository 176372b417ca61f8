// The console: trace lines on standard output, messages on standard error.
// Console output is not translated by the program; the platform's console
// gives its own line ends.
#pragma once

#include <cstddef>
#include <string_view>

namespace console {

void out(std::string_view s);
void err(std::string_view s);

// Builds one line in a fixed buffer from one of the fixed texts
// (base/texts.h): each value given takes the place of the text's next
// "%", and the text around the values is copied as it stands. A line
// longer than the buffer is cut off at its end.
class Line {
 public:
  explicit Line(std::string_view text) : rest_(text) {}

  Line& text(std::string_view s);
  Line& dec(int v);        // as "%d"
  Line& fixed1(double v);  // as "%.1f"

  // The whole line: the values and the text after the last of them.
  std::string_view done();

 private:
  // Copies the text up to its next "%" and passes over that "%".
  void up_to_value();
  void append(std::string_view s);

  char buf_[1024];
  std::size_t len_ = 0;
  std::string_view rest_;  // the text not yet copied
};

}  // namespace console
