// On Windows the file system itself finds a name whatever its case; ask
// it for the name as the directory spells it.
#include "platform/names.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace names {

bool find(const char* wanted, char* out, std::size_t cap) {
  // A wildcard would make the search a pattern match.
  if (std::strpbrk(wanted, "*?")) return false;
  std::size_t n = std::strlen(wanted);
  if (n == 0 || n >= cap) return false;

  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA(wanted, &found);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);

  // The search gives the last component only; keep any directory part of
  // the name as it was asked for.
  std::size_t dir = n;
  while (dir > 0 && wanted[dir - 1] != '\\' && wanted[dir - 1] != '/' && wanted[dir - 1] != ':')
    --dir;
  std::size_t leaf = std::strlen(found.cFileName);
  if (dir + leaf >= cap) return false;
  std::memcpy(out, wanted, dir);
  std::memcpy(out + dir, found.cFileName, leaf + 1);
  return true;
}

bool find_in(const char* folder, const char* wanted, char* out, std::size_t cap) {
  char path[MAX_PATH];
  const int n = std::snprintf(path, sizeof path, "%s\\%s", folder, wanted);
  if (n < 0 || std::size_t(n) >= sizeof path || !find(path, path, sizeof path)) return false;
  const char* leaf = path + std::strlen(folder) + 1;
  if (std::strlen(leaf) >= cap) return false;
  std::strcpy(out, leaf);
  return true;
}

}  // namespace names
