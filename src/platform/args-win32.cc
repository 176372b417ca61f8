// On Windows the runtime's start-up code expands wildcard arguments
// before main is called; this asks it to.
#include "platform/args.h"

extern "C" int _dowildcard = -1;

namespace args {

void for_each(int argc, char** argv, void (*fn)(const char*, void*), void* ctx) {
  for (int i = 1; i < argc; ++i) fn(argv[i], ctx);
}

}  // namespace args
