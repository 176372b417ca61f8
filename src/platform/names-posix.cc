// Case-insensitive names on a file system that keeps case: scan the
// directory for an entry that matches without regard to case, character
// by character in code page 932 as the host's file system compares them.
#include "platform/names.h"

#include <dirent.h>

#include <cstring>

#include "platform/cp932.h"

namespace names {

bool find(const char* wanted, char* out, std::size_t cap) { return find_in(".", wanted, out, cap); }

bool find_in(const char* folder, const char* wanted, char* out, std::size_t cap) {
  if (std::strlen(wanted) >= cap) return false;
  DIR* dir = opendir(folder);
  if (!dir) return false;
  bool found = false;
  while (const dirent* e = readdir(dir)) {
    if (!cp932::same_ignoring_case(e->d_name, wanted)) continue;
    if (std::strlen(e->d_name) >= cap) continue;
    std::strcpy(out, e->d_name);
    found = true;
    if (std::strcmp(e->d_name, wanted) == 0) break;
  }
  closedir(dir);
  return found;
}

bool other_exists(const char* wanted, const char* self) {
  DIR* dir = opendir(".");
  if (!dir) return false;
  bool other = false;
  while (const dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, self) != 0 && cp932::same_ignoring_case(e->d_name, wanted)) {
      other = true;
      break;
    }
  }
  closedir(dir);
  return other;
}

}  // namespace names
