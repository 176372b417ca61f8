// File operations on Windows: CRT descriptors opened in binary mode, so
// that the runtime translates nothing; the program does that itself.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>

#include "platform/disk_sys.h"

namespace disk::sys {

Handle open_read(const char* name) {
  int fd = ::_open(name, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  return fd < 0 ? kNoFile : fd;
}

Handle open_write(const char* name) {
  int fd = ::_open(name, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                   _S_IREAD | _S_IWRITE);
  return fd < 0 ? kNoFile : fd;
}

long read(Handle h, char* buf, std::size_t n) {
  if (n > 0x40000000) n = 0x40000000;
  int got = ::_read(h, buf, unsigned(n));
  return got < 0 ? -1 : long(got);
}

bool write(Handle h, const char* buf, std::size_t n) {
  while (n > 0) {
    unsigned chunk = n > 0x40000000 ? 0x40000000u : unsigned(n);
    int put = ::_write(h, buf, chunk);
    if (put <= 0) return false;
    buf += put;
    n -= std::size_t(put);
  }
  return true;
}

bool flush(Handle h) { return ::_commit(h) == 0; }

bool close(Handle h) { return ::_close(h) == 0; }

// Without MOVEFILE_REPLACE_EXISTING the move fails where the target exists;
// the file system compares names without regard to case, so a target that
// differs from an existing file only in case exists too.
bool rename(const char* from, const char* to) { return MoveFileExA(from, to, 0) != 0; }

bool replace(const char* from, const char* to) {
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool remove(const char* name) { return std::remove(name) == 0; }

}  // namespace disk::sys
