// On Windows the runtime's start-up code splits the command line and
// expands every unquoted argument that holds "*" or "?" against the file
// system before main is called (an argument that matches nothing is passed
// on unchanged). mingw-w64's start-up code does so only when the program
// defines _dowildcard as non-zero; the arguments then arrive expanded.
#include "platform/args.h"

extern "C" {
int _dowildcard = -1;
}

namespace args {

void for_each(int argc, char** argv, void (*fn)(const char*, void*), void* ctx) {
  for (int i = 1; i < argc; ++i) fn(argv[i], ctx);
}

}  // namespace args
