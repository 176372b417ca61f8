// segchain counting the waits it makes for files held by another program,
// for the held-file test. It runs the program once, as the host would, and
// then writes "WAITS MILLISECONDS" (the waits between attempts and their
// sum) into the file that the variable SEGCHAIN_WAITS_FILE names, a path
// outside the run's folder. The product itself reads no variable.
#include <cstdio>
#include <cstdlib>

#include "platform/retry.h"
#include "run/run.h"

int main(int argc, char** argv) {
  const int status = run_main(argc, argv);
  const char* waits_file = std::getenv("SEGCHAIN_WAITS_FILE");
  if (waits_file != nullptr && *waits_file != '\0') {
    if (FILE* f = std::fopen(waits_file, "w")) {
      const retry::Budget& b = retry::run_budget();
      std::fprintf(f, "%ld %u\n", b.waits, b.waited_ms);
      std::fclose(f);
    }
  }
  return status;
}
