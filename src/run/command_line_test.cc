#include "run/command_line.h"

#include <string>

#include <gtest/gtest.h>

#include "base/options.h"

namespace {

// The marker mode that one option argument sets, as a number.
int mode_of(const char* arg) {
  Options options;
  options.marker_mode = MarkerMode(7);  // no mode: shows that the option sets one
  read_option(options, arg);
  return int(options.marker_mode);
}

TEST(MarkerOption, TheSignAndTheLastDigitDecideHoweverLongTheNumber) {
  struct Row {
    const char* arg;
    int mode;
  };
  const Row rows[] = {
      {"/m", 0}, {"/m0", 0}, {"/m1", 1}, {"/m2", 0}, {"/m3", 1}, {"-M5", 1},
      {"/m-1", -1}, {"/m-2", 0}, {"/m+7", 1}, {"/m-0", 0}, {"/m007", 1},
      // Read as atoi reads: white space and a sign first, digits up to the
      // first other character; none at all is 0.
      {"/m \t\n\v\f\r9", 1}, {"/m  -9", -1}, {"/m12x3", 0}, {"/m13x", 1}, {"/mx", 0},
      {"/m-", 0}, {"/m+", 0}, {"/m--1", 0}, {"/m+-1", 0}, {"/m 1 2", 1}, {"/m1.5", 1},
      // Beyond the range of an int, where atoi would wrap.
      {"/m2147483647", 1}, {"/m2147483648", 0}, {"/m2147483649", 1}, {"/m-2147483648", 0},
      {"/m-2147483649", -1}, {"/m4294967297", 1}, {"/m-4294967295", -1},
      {"/m99999999999999999999999999999999999999999999999999", 1},
      {"/m-99999999999999999999999999999999999999999999999998", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arg);
    EXPECT_EQ(mode_of(row.arg), row.mode);
  }
}

TEST(MarkerOption, EachOptionReplacesTheModeBefore) {
  Options options;
  read_option(options, "/m1");
  read_option(options, "/m-3");
  EXPECT_EQ(options.marker_mode, MarkerMode::negative);
  read_option(options, "/m");
  EXPECT_EQ(options.marker_mode, MarkerMode::off);
}

}  // namespace
