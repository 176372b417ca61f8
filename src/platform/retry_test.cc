#include "platform/retry.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using retry::Attempt;

std::vector<unsigned> g_waits;
void record_wait(unsigned ms) { g_waits.push_back(ms); }

// Runs retry::run over a script of attempt outcomes (the last one repeats
// for ever); gives whether it reported done and how many attempts it made.
struct Ran {
  bool done;
  std::size_t attempts;
};
Ran run_script(const std::vector<Attempt>& script) {
  g_waits.clear();
  std::size_t made = 0;
  const bool done = retry::run(
      [&] {
        const Attempt a = script[made < script.size() ? made : script.size() - 1];
        ++made;
        return a;
      },
      record_wait);
  return {done, made};
}

unsigned sum(const std::vector<unsigned>& v) {
  unsigned s = 0;
  for (unsigned x : v) s += x;
  return s;
}

TEST(Retry, WaitsGrowFromAFewMillisecondsAndStopAtTheBound) {
  const Ran ran = run_script({Attempt::in_use});
  EXPECT_FALSE(ran.done);
  ASSERT_FALSE(g_waits.empty());
  EXPECT_EQ(ran.attempts, g_waits.size() + 1);  // one attempt after each wait
  EXPECT_EQ(g_waits.front(), retry::kFirstWaitMs);
  EXPECT_EQ(sum(g_waits), retry::kTotalWaitMs);
  for (std::size_t i = 1; i < g_waits.size(); ++i) {
    SCOPED_TRACE("wait " + std::to_string(i));
    EXPECT_LE(g_waits[i], retry::kLongestWaitMs);
    if (i + 1 < g_waits.size()) {  // the last one takes what is left of the bound
      EXPECT_EQ(g_waits[i], std::min(2 * g_waits[i - 1], retry::kLongestWaitMs));
    }
  }
  const std::vector<unsigned> start = {2, 4, 8, 16, 32, 64, 128, 250, 250};
  EXPECT_EQ(std::vector<unsigned>(g_waits.begin(), g_waits.begin() + 9), start);
}

TEST(Retry, OnlyAFileInUseIsTriedAgain) {
  struct Row {
    const char* what;
    std::vector<Attempt> script;
    bool done;
    std::vector<unsigned> waits;
  };
  const Row rows[] = {
      {"done at once", {Attempt::done}, true, {}},
      {"failed at once", {Attempt::failed}, false, {}},
      {"in use, then done", {Attempt::in_use, Attempt::in_use, Attempt::done}, true, {2, 4}},
      {"in use, then failed for good", {Attempt::in_use, Attempt::failed, Attempt::done}, false, {2}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Ran ran = run_script(row.script);
    EXPECT_EQ(ran.done, row.done);
    EXPECT_EQ(g_waits, row.waits);
    EXPECT_EQ(ran.attempts, row.waits.size() + 1);
  }
}

TEST(Retry, NextWaitNeverPassesTheBound) {
  EXPECT_EQ(retry::next_wait(0, 0), retry::kFirstWaitMs);
  EXPECT_EQ(retry::next_wait(250, retry::kTotalWaitMs - 100), 100u);
  EXPECT_EQ(retry::next_wait(250, retry::kTotalWaitMs), 0u);
  EXPECT_EQ(retry::next_wait(250, retry::kTotalWaitMs + 1), 0u);
}

TEST(Retry, TallyCountsTheWaitsMade) {
  const retry::Tally before = retry::tally();
  run_script({Attempt::in_use, Attempt::in_use, Attempt::in_use, Attempt::done});
  const retry::Tally after = retry::tally();
  EXPECT_EQ(after.waits - before.waits, 3);
  EXPECT_EQ(after.waited_ms - before.waited_ms, 2 + 4 + 8);
}

}  // namespace
