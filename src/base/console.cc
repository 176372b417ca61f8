#include "base/console.h"

#include <cstdio>
#include <cstring>

#include "base/number_format.h"

namespace console {

void out(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); }

void err(std::string_view s) {
  std::fwrite(s.data(), 1, s.size(), stderr);
  std::fflush(stderr);
}

void Line::append(std::string_view s) {
  const std::size_t room = sizeof buf_ - len_;
  const std::size_t n = s.size() < room ? s.size() : room;
  if (n == 0) return;  // an empty view may have no data to copy from
  std::memcpy(buf_ + len_, s.data(), n);
  len_ += n;
}

void Line::up_to_value() {
  const std::size_t hole = rest_.find('%');
  append(rest_.substr(0, hole));
  rest_ = hole == std::string_view::npos ? std::string_view() : rest_.substr(hole + 1);
}

Line& Line::text(std::string_view s) {
  up_to_value();
  append(s);
  return *this;
}

// The formatters may write scratch bytes past the text, so each value is
// formatted apart and then copied as far as the buffer has room.
Line& Line::dec(int v) {
  char number[11];
  return text(std::string_view(number, std::size_t(format::dec(number, v) - number)));
}

Line& Line::fixed1(double v) {
  char number[format::kFixedMax];
  return text(std::string_view(number, std::size_t(format::fixed(number, v, 1) - number)));
}

std::string_view Line::done() {
  append(rest_);
  rest_ = {};
  return std::string_view(buf_, len_);
}

}  // namespace console
