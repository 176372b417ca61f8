// The I/O floor of a run: what any program must do to rewrite the exchange
// file the way segchain does, and nothing more.
//
//   io_floor [--sync] [RESULT_BYTES]
//
// It copies JWC_TEMP.TXT in the current directory into the work file
// JWC_TEMP.$$$ (the counting copy, which the work file must hold should it
// fail to open again), opens the work file again without emptying it and
// writes over the copy what a second reading of the exchange file delivers
// until RESULT_BYTES are written (the size of the result that segchain
// writes for the same file; without it, the size of the exchange file),
// cuts the work file to that length, puts it on stable storage with
// "--sync" (as a normal run does before the result replaces the exchange
// file), and renames it over the exchange file. It reads and writes in
// blocks as large as the program's.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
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

long file_size(const char* name) {
  struct stat st;
  return stat(name, &st) == 0 ? long(st.st_size) : -1;
}

// Reads the whole file and writes what it reads to `out`, spreading
// `bytes` in all evenly over the chunks read.
bool pass(const char* name, int out, long bytes, long size) {
  const int in = open(name, O_RDONLY);
  if (in < 0) return false;
  long done = 0, written = 0;
  for (;;) {
    const ssize_t got = read(in, g_buf, sizeof g_buf);
    if (got < 0) return false;
    if (got == 0) break;
    done += long(got);
    const long due = size > 0 ? long((long double)bytes * done / size) : 0;
    while (written < due) {
      const long n = due - written < long(got) ? due - written : long(got);
      if (!write_all(out, g_buf, n)) return false;
      written += n;
    }
  }
  return close(in) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* exchange = "JWC_TEMP.TXT";
  const char* work = "JWC_TEMP.$$$";
  bool sync = false;
  long bytes = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--sync") == 0)
      sync = true;
    else
      bytes = std::atol(argv[i]);
  }
  const long size = file_size(exchange);
  if (size < 0) return 1;
  if (bytes < 0) bytes = size;
  const int copy = open(work, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (copy < 0 || !pass(exchange, copy, size, size) || close(copy) != 0) return 1;
  const int out = open(work, O_WRONLY | O_CREAT, 0666);
  if (out < 0 || !pass(exchange, out, bytes, size)) return 1;
  if (ftruncate(out, bytes) != 0) return 1;
  if (sync && fsync(out) != 0) return 1;
  if (close(out) != 0) return 1;
  return std::rename(work, exchange) == 0 ? 0 : 1;
}
