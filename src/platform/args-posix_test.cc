// Wildcard arguments on POSIX systems, expanded as the Windows program's
// start-up code expands them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/args.h"
#include "support/test_support.h"

namespace {

using Words = std::vector<std::string>;

Words expanded(Words argv) {
  argv.insert(argv.begin(), "segchain");
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  Words words;
  args::for_each(
      int(raw.size()), raw.data(),
      [](const char* w, void* ctx) { static_cast<Words*>(ctx)->push_back(w); }, &words);
  return words;
}

// Runs each test in a folder of its own, with the entries it names.
class Wildcards : public test_support::InScratchFolder {
 protected:
  static void files(const Words& names) {
    for (const std::string& n : names) {
      if (n.back() == '/') {
        ASSERT_EQ(::mkdir(n.c_str(), 0777), 0) << n;
      } else {
        const int fd = ::open(n.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        ASSERT_GE(fd, 0) << n;
        ::close(fd);
      }
    }
  }
};

TEST_F(Wildcards, MatchAsTheWindowsProgramDoes) {
  files({"-t3", "-T4", "-sa1", "-s[ab]1", "a\\b", "AB", "ab", "Ab", "aB", "a", "a.b", "abc.txt",
         "zeta", "[1", "_1", "^x", "~t", ".hidden", "sub/", "sub/-m1", "sub/-M3", "sub/x"});
  struct Row {
    const char* arg;
    Words words;
  };
  const Row rows[] = {
      // Without regard to case; "?" is one character.
      {"-t?", {"-t3", "-T4"}},
      {"-T?", {"-t3", "-T4"}},
      {"?", {"a"}},
      // Upper-case order ("A" < "B" < "Z" < "[" < "\\" < "^" < "_" < "~"),
      // then bytes.
      {"*", {"-sa1", "-s[ab]1", "-t3", "-T4", ".hidden", "a", "a.b", "AB", "Ab", "aB", "ab",
             "abc.txt", "a\\b", "sub", "zeta", "[1", "^x", "_1", "~t"}},
      {"a?", {"AB", "Ab", "aB", "ab"}},
      // "[" is an ordinary character.
      {"-s[ab]*", {"-s[ab]1"}},
      {"[*", {"[1"}},
      // Stars anywhere, several of them.
      {"*b*", {"-s[ab]1", "a.b", "AB", "Ab", "aB", "ab", "abc.txt", "a\\b", "sub"}},
      {"*t*", {"-t3", "-T4", "abc.txt", "zeta", "~t"}},
      {"a*b", {"a.b", "AB", "Ab", "aB", "ab", "a\\b"}},
      {"**a", {"a", "zeta"}},
      // Dots and blanks at the end are dropped; dots and stars left when
      // the name is used up match nothing more.
      {"a*.", {"a", "a.b", "AB", "Ab", "aB", "ab", "abc.txt", "a\\b"}},
      {"-t? ", {"-t3", "-T4"}},
      {"a.*", {"a", "a.b"}},
      {"*.txt", {"abc.txt"}},
      // A folder part, found whatever its case, kept as written; "\\"
      // separates folders as "/" does.
      {"sub/-m?", {"sub/-m1", "sub/-M3"}},
      {"SUB/*", {"SUB/-m1", "SUB/-M3", "SUB/x"}},
      {"Sub\\-M?", {"Sub\\-m1", "Sub\\-M3"}},
      {"./-T*", {"./-t3", "./-T4"}},
      {"a\\*", {"a\\*"}},  // no folder "a"
      // Unchanged: nothing matches, or the wildcard is in the folder part.
      {"-q*", {"-q*"}},
      {"/m?x", {"/m?x"}},
      {"s?b/x", {"s?b/x"}},
      {"no-folder/*", {"no-folder/*"}},
      // No wildcard: no expansion, even where a file bears the name.
      {"-t3", {"-t3"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arg);
    EXPECT_EQ(expanded({row.arg}), row.words);
  }
  EXPECT_EQ(expanded({"/t1", "-T?", "x", "-q*"}), (Words{"/t1", "-t3", "-T4", "x", "-q*"}));
}

TEST_F(Wildcards, FolderPartsAreFoundWhateverTheirCaseAtAnyDepth) {
  files({"sub/", "sub/deep/", "sub/deep/-t1", "sub/deep/-T2"});
  // From the root: this test's folder is /tmp/segchain-args-..., so "/TMP" is
  // found as "/tmp" in the root folder.
  const std::string top = "/TMP" + folder().substr(4) + "/";
  struct Row {
    std::string arg;
    Words words;
  };
  const Row rows[] = {
      {"SUB/Deep/-t?", {"SUB/Deep/-t1", "SUB/Deep/-T2"}},
      {top + "sub/DEEP/*", {top + "sub/DEEP/-t1", top + "sub/DEEP/-T2"}},
      {"sub//deep/-T*", {"sub//deep/-t1", "sub//deep/-T2"}},
      {"nope/deep/*", {"nope/deep/*"}},
      {"sub/nope/*", {"sub/nope/*"}},
      // A folder part too long for the program's buffer stays as it is.
      {std::string(5000, 'x') + "/*", {std::string(5000, 'x') + "/*"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arg.substr(0, 60));
    EXPECT_EQ(expanded({row.arg}), row.words);
  }
}

// Arguments and names in code page 932 are read by characters, as the
// Windows program read them under wine with a Japanese locale: the second
// byte of a character is neither a folder separator ("so" and "hyou" end
// with that of "\\") nor an ASCII letter ("a" and "di" end with those of
// "A" and "a"); the full-width letters, Greek and Cyrillic have a case;
// the order is that of the characters, not of their bytes.
TEST_F(Wildcards, CodePage932ByCharacters) {
  using test_support::cp932;
  const Words names = {"b", "ア", "亜", "ａ1", "-sヂ1", "-sア2", "-sｘ", "表x", "ソy", "Ωя",
                       "表/", "表/in"};
  Words files_932;
  for (const std::string& n : names) files_932.push_back(cp932(n));
  files(files_932);
  struct Row {
    const char* arg;
    Words words;
  };
  const Row rows[] = {
      {"*", {"-sア2", "-sヂ1", "-sｘ", "b", "Ωя", "ア", "ソy", "亜", "表", "表x", "ａ1"}},
      {"?", {"b", "ア", "亜", "表"}},
      {"??", {"Ωя", "ソy", "表x", "ａ1"}},
      {"-sア*", {"-sア2"}},
      {"-sヂ?", {"-sヂ1"}},
      {"-sＸ", {"-sＸ"}},  // no wildcard: no expansion
      {"-sＸ*", {"-sｘ"}},
      {"Ａ*", {"ａ1"}},
      {"ωЯ*", {"Ωя"}},
      {"表*", {"表", "表x"}},
      {"ソ*", {"ソy"}},
      {"表/*", {"表/in"}},
      {"表\\*", {"表\\in"}},
      {"表\\IN*", {"表\\in"}},
      {"*表", {"表"}},
      {"*x", {"表x"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arg);
    Words want;
    for (const std::string& w : row.words) want.push_back(cp932(w));
    EXPECT_EQ(expanded({cp932(row.arg)}), want);
  }
}

// The folder part is read by its text before the search, as the host's
// platform reads a path: "x/.." goes whether "x" exists or not, a folder's
// name loses one dot at its end, and the rest is found whatever its case;
// the part is put before each name as written.
TEST_F(Wildcards, FolderPartsReadByTheirText) {
  files({"-t3", "-t5/", "-t5/-m1", "sub/", "sub/-m2", "sub/deep/", "sub/deep/-m3"});
  const std::string up = "../" + folder().substr(folder().rfind('/') + 1) + "/";
  struct Row {
    std::string arg;
    Words words;
  };
  const Row rows[] = {
      {"x/../-t*", {"x/../-t3", "x/../-t5"}},
      {"x\\y\\..\\..\\-t?", {"x\\y\\..\\..\\-t3", "x\\y\\..\\..\\-t5"}},
      {"-t5./*", {"-t5./-m1"}},
      {"SUB./DEEP./-M*", {"SUB./DEEP./-m3"}},
      {"-t5../*", {"-t5../*"}},  // one dot only
      {"-t5 /*", {"-t5 /*"}},    // blanks stay
      {"sub/-m2/../-m*", {"sub/-m2/../-m2"}},
      {"sub/./deep/../-m?", {"sub/./deep/../-m2"}},
      {"sub/deep/../../-t3*", {"sub/deep/../../-t3"}},
      {"sub//deep//-m*", {"sub//deep//-m3"}},
      {up + "-t*", {up + "-t3", up + "-t5"}},
      {"x/../" + up + "-t3*", {"x/../" + up + "-t3"}},
      {"/../.." + folder() + "/-t3*", {"/../.." + folder() + "/-t3"}},  // nothing above the root
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arg);
    EXPECT_EQ(expanded({row.arg}), row.words);
  }
}

TEST_F(Wildcards, ManyMatchesComeInOrderBatchAfterBatch) {
  // Three passes of the sorting table and more; created in reverse order.
  Words names, want;
  for (int i = 0; i < 200; ++i) {
    char n[16];
    std::snprintf(n, sizeof n, i % 2 ? "-M%03d" : "-m%03d", i);
    want.push_back(n);
  }
  names.assign(want.rbegin(), want.rend());
  files(names);
  EXPECT_EQ(expanded({"-m*"}), want);
}

}  // namespace
