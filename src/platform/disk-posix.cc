// File operations on POSIX systems: raw descriptors, no translation. Names
// are found whatever their case, as the host's file system finds them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/disk_sys.h"
#include "platform/names.h"

namespace disk::sys {
namespace {

// A name as the directory spells it.
struct Name {
  char text[names::kNameMax];
};

// The name under which `name` exists: `name` itself when an entry bears
// it exactly, else an entry that differs from it only in ASCII case, as
// the host's file system would find it; `name` itself when none exists.
const char* existing(const char* name, Name& found) {
  struct stat st;
  if (::lstat(name, &st) == 0) return name;
  if (names::find(name, found.text, sizeof found.text)) return found.text;
  return name;
}

int open_name(const char* name, int flags) {
  int fd;
  do fd = ::open(name, flags, 0666);
  while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

Handle open_read(const char* name) {
  Name found;
  const int fd = open_name(existing(name, found), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kNoFile;
  // A folder opens for reading here but not on the host's platform, where
  // it is no file to read.
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return kNoFile;
  }
  return fd;
}

Handle open_write(const char* name) {
  // A file that exists under another case of the name is written into and
  // keeps its name, as on the host's platform.
  Name found;
  const int fd = open_name(existing(name, found), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
  return fd < 0 ? kNoFile : fd;
}

Handle open_overwrite(const char* name) {
  Name found;
  const int fd = open_name(existing(name, found), O_WRONLY | O_CREAT | O_CLOEXEC);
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

bool set_length(Handle h, unsigned long long n) {
  if (n > static_cast<unsigned long long>(std::numeric_limits<off_t>::max())) return false;
  for (;;) {
    if (::ftruncate(h, off_t(n)) == 0) return true;
    if (errno != EINTR) return false;
  }
}

bool flush(Handle h) { return ::fsync(h) == 0; }

bool close(Handle h) { return ::close(h) == 0; }

bool rename(const char* from, const char* to) {
  // The host's rename never replaces another file, whatever the case of
  // its name; a file may take another case of its own name.
  Name source;
  from = existing(from, source);
  if (names::other_exists(to, from)) return false;
  return std::rename(from, to) == 0;
}

bool replace(const char* from, const char* to) {
  // A target that exists under another case of its name is replaced and
  // its entry keeps that name, as on the host's platform.
  Name source, target;
  return std::rename(existing(from, source), existing(to, target)) == 0;
}

bool sync_folder(const char* name) {
  // The folder part of the name, up to its last "/"; "." when it has none.
  const char* slash = std::strrchr(name, '/');
  char folder[4096] = ".";
  if (slash) {
    const std::size_t n = slash == name ? 1 : std::size_t(slash - name);
    if (n >= sizeof folder) return false;
    std::memcpy(folder, name, n);
    folder[n] = '\0';
  }
  const int fd = open_name(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  return ::close(fd) == 0 && synced;
}

}  // namespace disk::sys
