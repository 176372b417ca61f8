/*
 * Computes growing, capped waits and holds the process's one shared tally.
 */
#include "platform/retry.h"

namespace retry {

unsigned next_wait(unsigned last, unsigned waited) {
  if (waited >= kTotalWaitMs) return 0;
  unsigned next = last == 0 ? kFirstWaitMs : 2 * last;
  if (next > kLongestWaitMs) next = kLongestWaitMs;
  // Cannot wrap, since waited is below the total; at 4900, 100 remains.
  const unsigned left = kTotalWaitMs - waited;
  return next < left ? next : left;
}

Budget& run_budget() {
  static Budget budget;
  return budget;
}

}  // namespace retry
