// On Windows the file system itself finds a name whatever its case; ask
// it for the name as the directory spells it.
#include "platform/names.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace names {
namespace {

// Whether two names are the same as the file system compares them: by
// their UTF-16 characters, without regard to case.
bool same_ignoring_case(const char* a, const char* b) {
  WCHAR wa[MAX_PATH], wb[MAX_PATH];
  if (MultiByteToWideChar(CP_ACP, 0, a, -1, wa, MAX_PATH) == 0) return false;
  if (MultiByteToWideChar(CP_ACP, 0, b, -1, wb, MAX_PATH) == 0) return false;
  return CompareStringOrdinal(wa, -1, wb, -1, TRUE) == CSTR_EQUAL;
}

// The length of the folder part of `name`, up to its last separator,
// read by the characters of the system's code page: the second byte of a
// double-byte character may be that of "\\".
std::size_t folder_length(const char* name) {
  std::size_t dir = 0;
  for (std::size_t i = 0; name[i] != '\0'; ++i) {
    if (IsDBCSLeadByte(BYTE(name[i])) && name[i + 1] != '\0') {
      ++i;
    } else if (name[i] == '\\' || name[i] == '/' || name[i] == ':') {
      dir = i + 1;
    }
  }
  return dir;
}

}  // namespace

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
  const std::size_t dir = folder_length(wanted);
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

bool other_exists(const char* wanted, const char* self) {
  // A search for a name without wildcards gives one entry at most: list
  // the folder instead.
  const std::size_t dir = folder_length(wanted);
  char pattern[MAX_PATH];
  if (dir + 2 > sizeof pattern) return false;
  std::memcpy(pattern, wanted, dir);
  std::memcpy(pattern + dir, "*", 2);
  WIN32_FIND_DATAA e;
  HANDLE h = FindFirstFileA(pattern, &e);
  if (h == INVALID_HANDLE_VALUE) return false;
  const char* self_leaf = self + folder_length(self);
  bool other = false;
  do other = std::strcmp(e.cFileName, self_leaf) != 0 && same_ignoring_case(e.cFileName, wanted + dir);
  while (!other && FindNextFileA(h, &e));
  FindClose(h);
  return other;
}

}  // namespace names
