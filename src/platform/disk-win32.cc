// File operations on Windows: CRT descriptors in binary mode, so that the
// runtime translates nothing; the program does that itself. Opening,
// creating, renaming and replacing a file that another program holds open
// are tried again for a while (platform/retry.h).
#include <fcntl.h>
#include <io.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/disk_sys.h"
#include "platform/names.h"
#include "platform/retry.h"

namespace disk::sys {
namespace {

void sleep_ms(unsigned ms) { Sleep(ms); }

// The temporary names tried for a change of case (see rename).
constexpr unsigned kAsideTries = 99;

bool has_attribute(const char* name, DWORD attribute) {
  const DWORD a = GetFileAttributesA(name);
  return a != INVALID_FILE_ATTRIBUTES && (a & attribute) != 0;
}

// What a failure with `error` on the file `name` means. A sharing or lock
// violation means another program holds the file; so may a denied access
// (a file held without delete sharing cannot be replaced, one being
// deleted cannot be opened), except where access is denied for good: to a
// folder, and to a read-only file for writing.
retry::Attempt failure(DWORD error, const char* name, bool writing) {
  switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return retry::Attempt::in_use;
    case ERROR_ACCESS_DENIED:
      if (has_attribute(name, FILE_ATTRIBUTE_DIRECTORY)) return retry::Attempt::failed;
      if (writing && has_attribute(name, FILE_ATTRIBUTE_READONLY)) return retry::Attempt::failed;
      return retry::Attempt::in_use;
    default:
      return retry::Attempt::failed;
  }
}

// Opens as the runtime's _open does (sharing reading and writing, the
// handle not inherited), and gives the handle a CRT descriptor.
Handle open_file(const char* name, DWORD access, DWORD creation, int flags) {
  HANDLE h = INVALID_HANDLE_VALUE;
  const bool opened = retry::run(
      [&] {
        h = CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, creation,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) return retry::Attempt::done;
        return failure(GetLastError(), name, access == GENERIC_WRITE);
      },
      sleep_ms);
  if (!opened) return kNoFile;
  const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(h), flags | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return kNoFile;
  }
  return fd;
}

// MoveFileExA, tried again while a file is held. On failure `*error`, if
// given, tells why the last attempt failed.
bool move(const char* from, const char* to, DWORD flags, DWORD* error = nullptr) {
  return retry::run(
      [&] {
        if (MoveFileExA(from, to, flags)) return retry::Attempt::done;
        const DWORD e = GetLastError();
        if (error) *error = e;
        return failure(e, to, (flags & MOVEFILE_REPLACE_EXISTING) != 0);
      },
      sleep_ms);
}

// Whether the directory spells `name` exactly so.
bool spelt_exactly(const char* name) {
  char found[MAX_PATH];
  return names::find(name, found, sizeof found) && std::strcmp(found, name) == 0;
}

// Moves `from` to a name that nothing in the folder bears, "<to>~1",
// "<to>~2", ... (an editor may have left "<to>~" there), and writes that
// name into `via`. False when no such name could be taken.
bool move_aside(const char* from, const char* to, char (&via)[MAX_PATH]) {
  for (unsigned n = 1; n <= kAsideTries; ++n) {
    if (std::snprintf(via, sizeof via, "%s~%u", to, n) >= int(sizeof via)) return false;
    DWORD error = 0;
    if (move(from, via, 0, &error)) return true;
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

}  // namespace

Handle open_read(const char* name) { return open_file(name, GENERIC_READ, OPEN_EXISTING, _O_RDONLY); }

Handle open_write(const char* name) {
  return open_file(name, GENERIC_WRITE, CREATE_ALWAYS, _O_WRONLY);
}

Handle open_overwrite(const char* name) {
  return open_file(name, GENERIC_WRITE, OPEN_ALWAYS, _O_WRONLY);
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

// The end of the file moves to n bytes: the file pointer is put there and
// the file ends at it. The runtime keeps no position of its own for a
// descriptor in binary mode, so nothing else needs to know.
bool set_length(Handle h, unsigned long long n) {
  const HANDLE file = reinterpret_cast<HANDLE>(::_get_osfhandle(h));
  if (file == INVALID_HANDLE_VALUE || n > 0x7fffffffffffffffull) return false;
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(n);
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

bool flush(Handle h) { return ::_commit(h) == 0; }

bool close(Handle h) { return ::_close(h) == 0; }

// Without MOVEFILE_REPLACE_EXISTING the move fails where the target exists;
// the file system compares names without regard to case, so a target that
// differs from another file only in case exists too, while a file may move
// to another case of its own name, in one step. Some file systems (wine's,
// on a disk that keeps case) report that move done and keep the old case:
// the file then goes there through a temporary name that nothing in the
// folder bears, and back to its own name where the second move fails.
// That way back is open only where no other entry bears the name in
// another case, so where the folder holds one (a folder that tells case
// apart can), the file is not moved at all.
bool rename(const char* from, const char* to) {
  if (names::other_exists(to, from)) return false;
  if (!move(from, to, 0)) return false;
  if (_stricmp(from, to) != 0 || spelt_exactly(to)) return true;
  char via[MAX_PATH];
  if (!move_aside(from, to, via)) return false;
  if (move(via, to, 0)) return true;
  move(via, from, 0);
  return false;
}

bool replace(const char* from, const char* to) {
  return move(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

// MOVEFILE_WRITE_THROUGH has put the folder's entries on the disk already.
bool sync_folder(const char*) { return true; }

}  // namespace disk::sys
