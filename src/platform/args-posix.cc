// POSIX shells expand wildcards, but a host that starts the program
// directly does not: expand them here as the host's start-up code would.
#include <glob.h>

#include <cstring>

#include "platform/args.h"

namespace args {

void for_each(int argc, char** argv, void (*fn)(const char*, void*), void* ctx) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!std::strpbrk(a, "*?")) {
      fn(a, ctx);
      continue;
    }
    glob_t g;
    if (glob(a, GLOB_NOCHECK, nullptr, &g) != 0) {
      fn(a, ctx);
      continue;
    }
    for (std::size_t k = 0; k < g.gl_pathc; ++k) fn(g.gl_pathv[k], ctx);
    globfree(&g);
  }
}

}  // namespace args
