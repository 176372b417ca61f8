// Lines built from the fixed texts: values in the places of the "%"s.
#include "base/console.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "base/texts.h"

namespace {

TEST(ConsoleLine, ValuesTakeThePlacesOfTheTextsPercentSignsInOrder) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    std::string got, want;
  };
  const Row rows[] = {
      {std::string(console::Line("no value\n").done()), "no value\n"},
      {std::string(console::Line("%").dec(-7).done()), "-7"},
      {std::string(console::Line("(%)(%)").dec(-2147483647 - 1).dec(0).done()),
       "(-2147483648)(0)"},
      {std::string(console::Line("x(%) y(%) \n").fixed1(0.05).fixed1(-inf).done()),
       "x(0.1) y(-inf) \n"},
      {std::string(console::Line("a % b % c").text("1").dec(2).done()), "a 1 b 2 c"},
      // A value's own "%" is no place for the next value.
      {std::string(console::Line("[%] [%]").text("100%").text("%x").done()), "[100%] [%x]"},
      {std::string(console::Line("%%").text("").text("").done()), ""},
      // A value beyond the text's places goes at its end.
      {std::string(console::Line("n=%;").dec(1).dec(2).done()), "n=1;2"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.got, row.want);
}

TEST(ConsoleLine, ALineLongerThanTheBufferIsCutOffAtItsEnd) {
  const std::string name(3000, 'n');
  const std::string got(console::Line(texts::kCannotOpen).text(name).dec(5).done());
  ASSERT_EQ(got.size(), 1024u);
  EXPECT_EQ(got, ("Cannot open file: " + name).substr(0, 1024));
  // Just short of the end: the value that fits is written whole, the
  // text after it as far as it goes.
  const std::string near_end(1024 - 3, 'n');
  EXPECT_EQ(std::string(console::Line("%(%)").text(near_end).dec(42).done()),
            near_end + "(42");
}

TEST(Texts, AroundTheValue) {
  constexpr texts::AroundValue echo = texts::around_value(texts::kOptionEcho);
  EXPECT_EQ(echo.before, "# --- (/");
  EXPECT_EQ(echo.after, ")\n");
  constexpr texts::AroundValue none = texts::around_value("no value");
  EXPECT_EQ(none.before, "no value");
  EXPECT_EQ(none.after, "");
}

}  // namespace
