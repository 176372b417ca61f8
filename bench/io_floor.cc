// The I/O floor of a run: what any program must do to rewrite the exchange
// file the way segchain does, and nothing more. It reads JWC_TEMP.TXT in the
// current directory twice (once to count and copy it, once to rewrite it),
// writes the bytes once into the work file JWC_TEMP.$$$, puts them on
// stable storage with "--sync" (as a normal run does before the result
// replaces the exchange file), and renames the work file over the exchange
// file. The buffers are as large as the program's streams.
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

char g_buf[1 << 16];

bool write_all(int fd, const char* p, long n) {
  while (n > 0) {
    const ssize_t put = write(fd, p, size_t(n));
    if (put <= 0) return false;
    p += put;
    n -= long(put);
  }
  return true;
}

// Reads the whole file; writes it to `out` unless that is negative.
bool pass(const char* name, int out) {
  const int in = open(name, O_RDONLY);
  if (in < 0) return false;
  for (;;) {
    const ssize_t got = read(in, g_buf, sizeof g_buf);
    if (got < 0) return false;
    if (got == 0) break;
    if (out >= 0 && !write_all(out, g_buf, long(got))) return false;
  }
  return close(in) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool sync = argc > 1 && std::strcmp(argv[1], "--sync") == 0;
  const char* exchange = "JWC_TEMP.TXT";
  const char* work = "JWC_TEMP.$$$";
  if (!pass(exchange, -1)) return 1;
  const int out = open(work, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (out < 0 || !pass(exchange, out)) return 1;
  if (sync && fsync(out) != 0) return 1;
  if (close(out) != 0) return 1;
  return std::rename(work, exchange) == 0 ? 0 : 1;
}
