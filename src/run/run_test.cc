#include "run/run.h"

#include <string>
#include <vector>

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

}  // namespace
