// On POSIX the program's arguments arrive as typed (the shell has
// expanded what it expands, and this build expands the rest itself, in
// platform/args-posix.cc).
#include "platform/typed_args.h"

namespace typed_args {

void for_each(int argc, char** argv, void (*fn)(const char*, void*), void* ctx) {
  for (int i = 1; i < argc; ++i) fn(argv[i], ctx);
}

}  // namespace typed_args
