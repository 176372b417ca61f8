// Runs a program several times, each time on a fresh copy of an exchange
// file, and reports the median wall time and the peak memory of the runs.
//
//   bench_launch RUNS INPUT DIR PROGRAM [ARG...]
//
// Before each run INPUT is copied to DIR/JWC_TEMP.TXT (outside the timed
// span); the program then runs with DIR as its current directory. The time
// is taken from the fork to the end of the wait; the peak memory is the
// largest resident set of any run, from the kernel's account of the child.
// The child runs without address randomization where the system allows it
// to be turned off: the loader then places things alike in every run, and
// the peak shows what the run itself uses (with randomization it varies by
// a few hundred KiB from run to run).
// Prints one line: median, fastest and slowest wall time and the median
// processor time (user and system) in microseconds, peak memory in KiB, and
// the size of the file the program left.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

bool copy_file(const std::string& from, const std::string& to) {
  const int in = open(from.c_str(), O_RDONLY);
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (in < 0 || out < 0) return false;
  char buf[1 << 16];
  for (;;) {
    const ssize_t got = read(in, buf, sizeof buf);
    if (got < 0) return false;
    if (got == 0) break;
    if (write(out, buf, size_t(got)) != got) return false;
  }
  return close(in) == 0 && close(out) == 0;
}

double now_us() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: bench_launch RUNS INPUT DIR PROGRAM [ARG...]\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  const std::string input = argv[2];
  const std::string dir = argv[3];
  const std::string exchange = dir + "/JWC_TEMP.TXT";
  std::vector<double> times, cpu;
  long peak_kib = 0;
  for (int i = 0; i < runs; ++i) {
    unlink((dir + "/JWC_TEMP.$$$").c_str());
    if (!copy_file(input, exchange)) {
      std::perror("copy");
      return 1;
    }
    const double start = now_us();
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      // Best effort: where it is refused, the run is randomized.
      personality(personality(0xffffffff) | ADDR_NO_RANDOMIZE);
      execv(argv[4], argv + 4);
      _exit(127);
    }
    int status = 0;
    rusage use{};
    if (pid < 0 || wait4(pid, &status, 0, &use) != pid) {
      std::perror("run");
      return 1;
    }
    times.push_back(now_us() - start);
    cpu.push_back(double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1e6 +
                  double(use.ru_utime.tv_usec + use.ru_stime.tv_usec));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "%s ended with status %d\n", argv[4], status);
      return 1;
    }
    peak_kib = std::max(peak_kib, long(use.ru_maxrss));
  }
  std::sort(times.begin(), times.end());
  std::sort(cpu.begin(), cpu.end());
  struct stat left{};
  stat(exchange.c_str(), &left);
  std::printf("median_us=%.0f min_us=%.0f max_us=%.0f cpu_us=%.0f peak_kib=%ld out_bytes=%lld\n",
              times[times.size() / 2], times.front(), times.back(), cpu[cpu.size() / 2],
              peak_kib, (long long)left.st_size);
  return 0;
}
