#include "platform/retry.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using retry::Attempt;

std::vector<unsigned> g_waits;
void record_wait(unsigned ms) { g_waits.push_back(ms); }

// Runs retry::run over a script of attempt outcomes (the last one repeats
// for ever), drawing on `budget`; gives whether it reported done, how many
// attempts it made, and the waits it made.
struct Ran {
  bool done;
  std::size_t attempts;
  std::vector<unsigned> waits;
};
Ran run_script(const std::vector<Attempt>& script, retry::Budget& budget) {
  g_waits.clear();
  std::size_t made = 0;
  const bool done = retry::run(
      [&] {
        const Attempt a = script[made < script.size() ? made : script.size() - 1];
        ++made;
        return a;
      },
      record_wait, budget);
  return {done, made, g_waits};
}

unsigned sum(const std::vector<unsigned>& v) {
  unsigned s = 0;
  for (unsigned x : v) s += x;
  return s;
}

TEST(Retry, WaitsGrowFromAFewMillisecondsAndStopAtTheBound) {
  retry::Budget budget;
  const Ran ran = run_script({Attempt::in_use}, budget);
  EXPECT_FALSE(ran.done);
  ASSERT_FALSE(ran.waits.empty());
  EXPECT_EQ(ran.attempts, ran.waits.size() + 1);  // one attempt after each wait
  EXPECT_EQ(ran.waits.front(), retry::kFirstWaitMs);
  EXPECT_EQ(sum(ran.waits), retry::kTotalWaitMs);
  for (std::size_t i = 1; i < ran.waits.size(); ++i) {
    SCOPED_TRACE("wait " + std::to_string(i));
    EXPECT_LE(ran.waits[i], retry::kLongestWaitMs);
    if (i + 1 < ran.waits.size()) {  // the last one takes what is left of the bound
      EXPECT_EQ(ran.waits[i], std::min(2 * ran.waits[i - 1], retry::kLongestWaitMs));
    }
  }
  const std::vector<unsigned> start = {2, 4, 8, 16, 32, 64, 128, 250, 250};
  EXPECT_EQ(std::vector<unsigned>(ran.waits.begin(), ran.waits.begin() + 9), start);
  EXPECT_EQ(budget.waits, long(ran.waits.size()));
  EXPECT_EQ(budget.waited_ms, retry::kTotalWaitMs);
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
    retry::Budget budget;
    const Ran ran = run_script(row.script, budget);
    EXPECT_EQ(ran.done, row.done);
    EXPECT_EQ(ran.waits, row.waits);
    EXPECT_EQ(ran.attempts, row.waits.size() + 1);
    EXPECT_EQ(budget.waited_ms, sum(row.waits));
  }
}

// The operations of one run share one bound: each starts its waits again
// from the shortest, and the later ones get only what the earlier ones
// left; once it is used up, an operation that meets a held file fails
// after one attempt.
TEST(Retry, TheOperationsOfARunShareOneBound) {
  retry::Budget budget;
  const Ran first = run_script({Attempt::in_use, Attempt::in_use, Attempt::in_use, Attempt::done},
                               budget);
  EXPECT_TRUE(first.done);
  EXPECT_EQ(first.waits, (std::vector<unsigned>{2, 4, 8}));

  const Ran second = run_script({Attempt::in_use}, budget);
  EXPECT_FALSE(second.done);
  EXPECT_EQ(second.waits.front(), retry::kFirstWaitMs);
  EXPECT_EQ(sum(second.waits), retry::kTotalWaitMs - 14);
  EXPECT_EQ(budget.waited_ms, retry::kTotalWaitMs);
  EXPECT_EQ(budget.waits, long(first.waits.size() + second.waits.size()));

  const Ran third = run_script({Attempt::in_use, Attempt::done}, budget);
  EXPECT_FALSE(third.done);
  EXPECT_EQ(third.attempts, 1u);
  EXPECT_TRUE(third.waits.empty());
  // An operation that is not held still succeeds.
  EXPECT_TRUE(run_script({Attempt::done}, budget).done);
}

TEST(Retry, NextWaitNeverPassesTheBound) {
  EXPECT_EQ(retry::next_wait(0, 0), retry::kFirstWaitMs);
  EXPECT_EQ(retry::next_wait(0, retry::kTotalWaitMs - 1), 1u);
  EXPECT_EQ(retry::next_wait(250, retry::kTotalWaitMs - 100), 100u);
  EXPECT_EQ(retry::next_wait(250, retry::kTotalWaitMs), 0u);
  EXPECT_EQ(retry::next_wait(250, retry::kTotalWaitMs + 1), 0u);
}

// The operations of the platform layer draw on the process's own budget.
TEST(Retry, TheRunsBudgetIsTheDefault) {
  retry::Budget& budget = retry::run_budget();
  const retry::Budget before = budget;
  g_waits.clear();
  int attempts = 0;
  EXPECT_TRUE(retry::run([&] { return ++attempts < 3 ? Attempt::in_use : Attempt::done; },
                         record_wait));
  EXPECT_EQ(budget.waits - before.waits, 2);
  EXPECT_EQ(budget.waited_ms - before.waited_ms, 2u + 4u);
}

}  // namespace
