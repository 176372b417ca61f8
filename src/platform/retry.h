// Trying a file operation again while another program holds the file.
//
// On Windows a virus scanner, a search indexer, a backup client or the
// host itself often opens a freshly written file for a moment, and while
// it holds the file open the file cannot be opened for writing, renamed
// or replaced. Such a failure passes: the operation is tried again after
// growing waits, for a bounded time. Every other failure is final at once.
#pragma once

namespace retry {

// How one attempt of an operation ended.
enum class Attempt {
  done,
  failed,  // for good: trying again would fail again
  in_use,  // another program holds the file: a later attempt may succeed
};

// The waits between attempts: the first one kFirstWaitMs, each next one
// twice as long as the one before but never longer than kLongestWaitMs,
// and all of them together kTotalWaitMs at most. After that the operation
// fails as it failed the last time.
constexpr unsigned kFirstWaitMs = 2;
constexpr unsigned kLongestWaitMs = 250;
constexpr unsigned kTotalWaitMs = 5000;

// The wait that comes after a wait of `last` ms (0 before the first one)
// when the waits so far took `waited` ms in all; 0 when no wait is left.
unsigned next_wait(unsigned last, unsigned waited);

// Counts a wait made by run(): the waits of the process so far, for a
// test that measures them from outside.
void count_wait(unsigned ms);
struct Tally {
  long waits = 0;
  long waited_ms = 0;
};
Tally tally();

// Makes attempt() until it is done or fails for good, or until the waits
// are used up, waiting between attempts with wait(ms). True when done.
template <class Try>
bool run(Try attempt, void (*wait)(unsigned ms)) {
  unsigned last = 0;
  unsigned waited = 0;
  for (;;) {
    switch (attempt()) {
      case Attempt::done:
        return true;
      case Attempt::failed:
        return false;
      case Attempt::in_use:
        break;
    }
    last = next_wait(last, waited);
    if (last == 0) return false;
    wait(last);
    count_wait(last);
    waited += last;
  }
}

}  // namespace retry
