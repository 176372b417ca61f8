// On Windows the file system itself finds a name whatever its case.
#include "platform/names.h"

#include <windows.h>

#include <cstring>

namespace names {

bool find(const char* wanted, char* out, std::size_t cap) {
  if (std::strlen(wanted) >= cap) return false;
  if (GetFileAttributesA(wanted) == INVALID_FILE_ATTRIBUTES) return false;
  std::strcpy(out, wanted);
  return true;
}

}  // namespace names
