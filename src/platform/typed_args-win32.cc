// On Windows the runtime's start-up code has expanded the wildcards before
// main sees the arguments, so the words as typed come from the command
// line itself, cut as the start-up code cuts it (platform/command_words.h).
#include "platform/typed_args.h"

#include <windows.h>

#include "platform/command_words.h"

namespace typed_args {
namespace {

// Room for the longest word of the longest command line Windows takes.
char g_word[32768];

}  // namespace

void for_each(int, char**, void (*fn)(const char*, void*), void* ctx) {
  command_words::for_each(GetCommandLineA(), g_word, sizeof g_word, fn, ctx);
}

}  // namespace typed_args
