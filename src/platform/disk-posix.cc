// File operations on POSIX systems: raw descriptors, no translation.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/disk_sys.h"
#include "platform/names.h"

namespace disk::sys {

Handle open_read(const char* name) {
  int fd;
  do fd = ::open(name, O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  return fd < 0 ? kNoFile : fd;
}

Handle open_write(const char* name) {
  int fd;
  do fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  return fd < 0 ? kNoFile : fd;
}

long read(Handle h, char* buf, std::size_t n) {
  for (;;) {
    ssize_t got = ::read(h, buf, n);
    if (got >= 0) return long(got);
    if (errno != EINTR) return -1;
  }
}

bool write(Handle h, const char* buf, std::size_t n) {
  while (n > 0) {
    ssize_t put = ::write(h, buf, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    buf += put;
    n -= std::size_t(put);
  }
  return true;
}

bool flush(Handle h) { return ::fsync(h) == 0; }

bool close(Handle h) { return ::close(h) == 0; }

bool rename(const char* from, const char* to) {
  // The host's rename never replaces another file, whatever the case of
  // its name; a file may take another case of its own name.
  char existing[256];
  if (names::find(to, existing, sizeof existing) && std::strcmp(existing, from) != 0)
    return false;
  return std::rename(from, to) == 0;
}

bool replace(const char* from, const char* to) {
  return std::rename(from, to) == 0;
}

}  // namespace disk::sys
