// Trying a file operation again while another program holds the file.
//
// On Windows a virus scanner, a search indexer, a backup client or the
// host itself often opens a freshly written file for a moment, and while
// it holds the file open the file cannot be opened for writing, renamed
// or replaced. Such a failure passes: the operation is tried again after
// growing waits, for a bounded time. Every other failure is final at once.
//
// The bound is for the whole run, not for each operation: a run that
// meets a held file at the renaming of the exchange file, then at the
// write-back, waits kTotalWaitMs in all, so that the host gets its
// answer within about that time whatever the run meets.
#pragma once

namespace retry {

// How one attempt of an operation ended.
enum class Attempt {
  done,
  failed,  // for good: trying again would fail again
  in_use,  // another program holds the file: a later attempt may succeed
};

// The waits between attempts: the first one of each operation
// kFirstWaitMs, each next one twice as long as the one before but never
// longer than kLongestWaitMs, and all the waits of a run together
// kTotalWaitMs at most. After that an operation fails as it failed the
// last time.
constexpr unsigned kFirstWaitMs = 2;
constexpr unsigned kLongestWaitMs = 250;
constexpr unsigned kTotalWaitMs = 5000;

// The wait that comes after a wait of `last` ms (0 before the first one)
// when the waits so far took `waited` ms in all; 0 when no wait is left.
unsigned next_wait(unsigned last, unsigned waited);

// The waits made so far out of one bound of kTotalWaitMs.
struct Budget {
  long waits = 0;          // the waits made (one more attempt after each)
  unsigned waited_ms = 0;  // their sum
};

// The budget of the process's run, which every operation of the platform
// layer draws on; a test reads it to tell the waits of a run.
Budget& run_budget();

// Makes attempt() until it is done or fails for good, or until the budget
// has no wait left, waiting between attempts with wait(ms) and counting
// each wait in `budget`. True when done.
template <class Try>
bool run(Try attempt, void (*wait)(unsigned ms), Budget& budget = run_budget()) {
  unsigned last = 0;
  for (;;) {
    switch (attempt()) {
      case Attempt::done:
        return true;
      case Attempt::failed:
        return false;
      case Attempt::in_use:
        break;
    }
    last = next_wait(last, budget.waited_ms);
    if (last == 0) return false;
    wait(last);
    ++budget.waits;
    budget.waited_ms += last;
  }
}

}  // namespace retry
