// Copying short texts in words: every length across the word sizes, and
// nothing written past the copy.
#include "base/chars.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CopyBytes, CopiesEveryLengthAndWritesNothingPastIt) {
  std::string from;
  for (int k = 0; k < 80; ++k) from += char('A' + k % 50);
  for (std::size_t n = 0; n <= 70; ++n) {
    for (std::size_t offset : {0u, 1u, 7u}) {
      std::string to(96, '.');
      chars::copy_bytes(&to[offset], from.data() + 3, n);
      EXPECT_EQ(to.substr(0, offset), std::string(offset, '.')) << n;
      EXPECT_EQ(to.substr(offset, n), from.substr(3, n)) << n;
      EXPECT_EQ(to.substr(offset + n), std::string(96 - offset - n, '.')) << n;
    }
  }
}

}  // namespace
