#include "run/run.h"

#include <string>
#include <vector>

#include "platform/textfile.h"
#include "route/arena.h"
#include "support/test_support.h"

namespace {

using test_support::read_bytes;
using test_support::write_bytes;

class Run : public test_support::InScratchFolder {};

// A room drawn in pieces, two of them apart, and a pair that nearly meets.
const char* const kSelection =
    " 0 0 10 0\r\n 10 10 10 0\r\n 20 10 12 10\r\n 0 10 0 0.25\r\n 20 10 20 0\r\n";

int run_with(std::vector<std::string> words) {
  words.insert(words.begin(), "segchain");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return run_main(int(words.size()), argv.data());
}

// The routing modes take their tables from one block of memory; a run
// gives back what it took, so that a process that runs many times (as the
// fuzz target does) never runs out and every run gives the same result.
TEST_F(Run, EveryRunInAProcessHasAllTheRoutingMemory) {
  const std::vector<std::vector<std::string>> option_sets = {
      {"/r"}, {"/j"}, {"/r", "/k"}, {"/f0.5"}, {"/j", "/f0.5", "/m1"}};
  for (const auto& options : option_sets) {
    std::string first;
    for (int time = 0; time < 4; ++time) {
      write_bytes(kExchangeFile, kSelection);
      ASSERT_EQ(run_with(options), kExitOk) << options[0] << ", run " << time;
      EXPECT_EQ(routing_arena().mark(), 0u) << options[0] << ", run " << time;
      const std::string result = read_bytes(kExchangeFile);
      if (time == 0) first = result;
      EXPECT_EQ(result, first) << options[0] << ", run " << time;
      EXPECT_NE(result, kSelection);
    }
  }
}

// A segment record whose text starts as the last two numbers of the one
// before ended, but in a buffer filled again since: the reader keeps that
// text where it lay, and after the fill other bytes of the file lie
// there. The file is laid out so that they are the very bytes the next
// record starts with, " 5 5", where the record before ended with "2 2":
// the record at 65 280 is the last piece read before the buffer (a block
// of 65 536 bytes after room for 255) is filled again, its "2 2" lay at
// 65 285, and after the fill that place holds the bytes at 65 536 + 65 285.
TEST_F(Run, ARecordAfterTheBufferIsFilledAgainIsReadFromItsOwnText) {
  static_assert(text::Reader::kBlockSize == 65536 && text::Reader::kKeepRoom == 255,
                "the file below is laid out for these");
  const std::string filler = " 0 0 1 1\r\n";  // ten bytes
  std::string file;
  while (file.size() < 65280) file += filler;
  file += " 1 1 2 2\r\n";
  file += " 5 5 6 6\r\n";
  while (file.size() < 65536 + 65285 - 1) file += filler;
  ASSERT_EQ(file.size(), 65536u + 65285 - 1);
  file += " 5 5 7 7\r\n";
  ASSERT_EQ(file.substr(65536 + 65285, 3), "5 5");
  write_bytes(kExchangeFile, file);
  ASSERT_EQ(run_with({}), kExitOk);
  const std::string result = read_bytes(kExchangeFile);
  EXPECT_NE(result.find(" 5.000000000000 5.000000000000 6.000000000000 6.000000000000 \r\n"),
            std::string::npos);
  EXPECT_EQ(result.find(" 2.000000000000 2.000000000000 6.000000000000 6.000000000000 "),
            std::string::npos);
}

}  // namespace
