#include "platform/retry.h"

namespace retry {
namespace {

Tally g_tally;

}  // namespace

unsigned next_wait(unsigned last, unsigned waited) {
  if (waited >= kTotalWaitMs) return 0;
  unsigned next = last == 0 ? kFirstWaitMs : 2 * last;
  if (next > kLongestWaitMs) next = kLongestWaitMs;
  const unsigned left = kTotalWaitMs - waited;
  return next < left ? next : left;
}

void count_wait(unsigned ms) {
  ++g_tally.waits;
  g_tally.waited_ms += long(ms);
}

Tally tally() { return g_tally; }

}  // namespace retry
