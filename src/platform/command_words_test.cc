#include "platform/command_words.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<std::string> words_of(const char* line, std::size_t cap = 64) {
  std::vector<std::string> words;
  std::vector<char> buf(cap);
  command_words::for_each(line, buf.data(), cap, [](const char* word, void* ctx) {
    static_cast<std::vector<std::string>*>(ctx)->push_back(word);
  }, &words);
  return words;
}

TEST(CommandWords, AsTheStartUpCodeCutsThem) {
  struct Row {
    const char* line;
    std::vector<std::string> words;
  };
  const Row rows[] = {
      {"segchain.exe", {}},
      {"segchain.exe /?", {"/?"}},
      {"segchain.exe  \t/r   -?  ", {"/r", "-?"}},
      // The program's name: quoted, with blanks and a backslash before its
      // closing quote, which does not escape it.
      {"\"C:\\Program Files\\seg chain\\\" /m1", {"/m1"}},
      {"\"C:\\Program Files\\segchain.exe\"/t3 x", {"/t3", "x"}},
      {"C:\\bin\\segchain.exe -t1", {"-t1"}},
      // Quotes group blanks and are taken away, inside a word too.
      {"p \"/?\"", {"/?"}},
      {"p \"a b\" c\"d e\"f", {"a b", "cd ef"}},
      {"p \"\"", {""}},
      {"p \"unclosed quote", {"unclosed quote"}},
      // Backslashes: before a quote, 2n give n and the quote does its
      // work, 2n + 1 give n and a quote of the word's own; elsewhere they
      // stand for themselves.
      {"p a\\\\\"b c\" d", {"a\\b c", "d"}},
      {"p a\\\"b c", {"a\"b", "c"}},
      {"p a\\\\\\\"b", {"a\\\"b"}},
      {"p C:\\dir\\ \\\\server\\", {"C:\\dir\\", "\\\\server\\"}},
      // Two quotes within quotes stand for one.
      {"p \"a\"\"b\" c", {"a\"b", "c"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(words_of(row.line), row.words);
  }
}

TEST(CommandWords, AWordLongerThanTheBufferIsCut) {
  EXPECT_EQ(words_of("p abcdefgh /?", 5), (std::vector<std::string>{"abcd", "/?"}));
}

}  // namespace
