// File operations on Windows: CRT descriptors opened in binary mode, so
// that the runtime translates nothing; the program does that itself.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/disk_sys.h"
#include "platform/names.h"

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

namespace {

// Whether the directory spells `name` exactly so.
bool spelt_exactly(const char* name) {
  char found[MAX_PATH];
  return names::find(name, found, sizeof found) && std::strcmp(found, name) == 0;
}

}  // namespace

// Without MOVEFILE_REPLACE_EXISTING the move fails where the target exists;
// the file system compares names without regard to case, so a target that
// differs from another file only in case exists too, while a file may move
// to another case of its own name. Some file systems (wine's, on a disk
// that keeps case) report that move done and keep the old case: the file
// then goes there through a temporary name.
bool rename(const char* from, const char* to) {
  if (!MoveFileExA(from, to, 0)) return false;
  if (_stricmp(from, to) != 0 || spelt_exactly(to)) return true;
  char via[MAX_PATH];
  if (std::snprintf(via, sizeof via, "%s~", to) >= int(sizeof via)) return false;
  if (!MoveFileExA(from, via, 0)) return false;
  if (MoveFileExA(via, to, 0)) return true;
  MoveFileExA(via, from, 0);
  return false;
}

bool replace(const char* from, const char* to) {
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace disk::sys
