// segchain with the disk's fault seam armed from outside, for the fault
// tests. It runs the program once, as the host would, after arming the seam
// from two variables of its environment (the product itself reads none):
//
//   SEGCHAIN_FAULT_AT  fail the n-th file operation of the run (n > 0);
//                      unset or 0 leaves every operation alone
//   SEGCHAIN_OPS_FILE  where to write the number of file operations that
//                      the run made (a path outside the run's folder)
//
// The count is written after the run, with the C library, so that it does
// not count itself.
#include <cstdio>
#include <cstdlib>

#include "platform/disk.h"
#include "run/run.h"

int main(int argc, char** argv) {
  long fail_at = 0;
  if (const char* v = std::getenv("SEGCHAIN_FAULT_AT")) fail_at = std::strtol(v, nullptr, 10);
  const char* ops_file = std::getenv("SEGCHAIN_OPS_FILE");

  disk::fault_arm(fail_at);
  int status = run_main(argc, argv);

  if (ops_file != nullptr && *ops_file != '\0') {
    if (FILE* f = std::fopen(ops_file, "w")) {
      std::fprintf(f, "%ld\n", disk::op_count());
      std::fclose(f);
    }
  }
  return status;
}
