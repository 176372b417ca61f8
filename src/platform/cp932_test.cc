// Code page 932 read by characters, against the C library's converter of
// that code page and against what the Windows program's system gave under
// wine with a Japanese locale.
#include "platform/cp932.h"

#include <algorithm>
#include <clocale>
#include <cwctype>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

using test_support::converted;
using test_support::cp932;

// Every character of two bytes decodes to the one code unit that iconv's
// "CP932" gives it; where iconv assigns nothing, to the placeholder, still
// as one character of two bytes.
TEST(Cp932, EveryDoubleByteCharacterAsTheCLibraryConvertsIt) {
  long assigned = 0;
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    if (!cp932::is_lead(static_cast<unsigned char>(lead))) continue;
    for (unsigned trail = 0x01; trail <= 0xFF; ++trail) {
      const char s[3] = {char(lead), char(trail), '\0'};
      const cp932::Char c = cp932::first(s);
      SCOPED_TRACE(testing::Message() << std::hex << lead << " " << trail);
      ASSERT_EQ(c.bytes, 2u);
      const std::string utf16 = converted(std::string(s, 2), "CP932", "UTF-16LE");
      if (utf16 == "(no conversion)") {
        EXPECT_EQ(c.unit, cp932::kUnassigned);
        continue;
      }
      ASSERT_EQ(utf16.size(), 2u);
      EXPECT_EQ(c.unit, char16_t(static_cast<unsigned char>(utf16[0]) |
                                 static_cast<unsigned char>(utf16[1]) << 8));
      ++assigned;
    }
  }
  // The characters of two bytes that the code page assigns, the 1880 of
  // the users' own area (0xF040 to 0xF9FC) among them.
  EXPECT_EQ(assigned, 9604);
}

// What the system gave the Windows program for single bytes, and for the
// lead bytes that have no second byte.
TEST(Cp932, SingleBytesAsTheHostsPlatformReadsThem) {
  struct Row {
    std::string bytes;
    char16_t unit;
    std::size_t length;
  };
  const Row rows[] = {
      {"A", u'A', 1},
      {"\\", u'\\', 1},
      {"~", u'~', 1},
      {"\x7f", 0x7F, 1},
      {"\x80", 0x80, 1},
      {"\xa0", 0xF8F0, 1},
      {"\xa1", 0xFF61, 1},  // half-width katakana
      {"\xb1", 0xFF71, 1},
      {"\xdf", 0xFF9F, 1},
      {"\xfd", 0xF8F1, 1},
      {"\xfe", 0xF8F2, 1},
      {"\xff", 0xF8F3, 1},
      {"\x81", cp932::kUnassigned, 1},      // a lead byte at the end
      {"\x81 x", cp932::kUnassigned, 2},    // a lead byte takes any second byte
      {"\x81\x7f", cp932::kUnassigned, 2},
      {"\x83\x5c", 0x30BD, 2},              // "so": the second byte is that of "\\"
      {"\x83\x41", 0x30A2, 2},              // "a": the second byte is that of "A"
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(test_support::converted(row.bytes, "CP932", "UTF-8"));
    const cp932::Char c = cp932::first(row.bytes.c_str());
    EXPECT_EQ(c.unit, row.unit);
    EXPECT_EQ(c.bytes, row.length);
  }
}

// The upper case of every character of the code page is the one the C
// library gives it in a UTF-8 locale (Unicode's), which is the one the
// Windows file system compares names by.
TEST(Cp932, UpperCaseOfEveryCharacterAsTheCLibraryGivesIt) {
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
  std::vector<std::string> codes;
  for (unsigned b = 1; b < 0x100; ++b) {
    if (!cp932::is_lead(static_cast<unsigned char>(b))) codes.push_back(std::string(1, char(b)));
    else for (unsigned t = 0x40; t <= 0xFC; ++t) codes.push_back({char(b), char(t)});
  }
  long with_case = 0;
  for (const std::string& code : codes) {
    const char16_t u = cp932::first(code.c_str()).unit;
    const char16_t want = char16_t(std::towupper(wint_t(u)));
    ASSERT_EQ(cp932::upper(u), want) << std::hex << int(static_cast<unsigned char>(code[0]));
    with_case += want != u;
  }
  std::setlocale(LC_CTYPE, "C");
  // 26 ASCII letters, 24 Greek, 33 Cyrillic, 26 full-width Latin, and the
  // 10 small Roman numerals, which the code page holds twice.
  EXPECT_EQ(with_case, 26 + 24 + 33 + 26 + 2 * 10);
}

TEST(Cp932, NamesTheSameWithoutRegardToCase) {
  struct Row {
    const char* a;
    const char* b;
    bool same;
  };
  const Row rows[] = {
      {"JWC_TEMP.TXT", "jwc_temp.txt", true},
      {"-sＡ1", "-sａ1", true},   // full-width letters have a case
      {"Ωя", "ωЯ", true},
      {"ⅰ", "Ⅰ", true},
      {"-sア", "-sヂ", false},    // second bytes "A" and "a" are no letters
      {"表", "表\\", false},
      {"ab", "abc", false},
      {"", "", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.a) + " / " + row.b);
    EXPECT_EQ(cp932::same_ignoring_case(cp932(row.a).c_str(), cp932(row.b).c_str()), row.same);
  }
}

// The order in which the Windows program, under wine with a Japanese
// locale, listed a folder of these names: by their characters in upper
// case, not by their bytes.
TEST(Cp932, OrderOfAFolderListing) {
  const std::vector<std::string> listed = {
      "-sア2", "-sヂ1", "-sａ1", "-t3", "-t5", "A", "b", "z", "_", "~", "Ω", "ω",
      "Я", "я", "ⅰ", "Ⅱ", "ア", "ソy", "亜", "表", "表x", "ａ1", "Ａ2", "ｱ"};
  std::vector<std::string> names;
  for (const std::string& n : listed) names.push_back(cp932(n));
  const std::vector<std::string> want = names;
  std::mt19937 rng(3);
  for (int round = 0; round < 20; ++round) {
    std::shuffle(names.begin(), names.end(), rng);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      return cp932::compare(a.c_str(), b.c_str()) < 0;
    });
    ASSERT_EQ(names, want) << "round " << round;
  }
  // The same spelling in upper case: the characters decide, then the bytes
  // (two codes of the code page give one character).
  EXPECT_LT(cp932::compare("AB", "Ab"), 0);
  EXPECT_LT(cp932::compare(cp932("Ａ").c_str(), cp932("ａ").c_str()), 0);
  EXPECT_LT(cp932::compare("\x87\x54", "\xfa\x4a"), 0);  // both the Roman numeral one
  EXPECT_EQ(cp932::compare("ab", "ab"), 0);
}

}  // namespace
