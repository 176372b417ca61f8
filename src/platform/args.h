// Program arguments as the host's start-up code delivers them: an argument
// that holds "*" or "?" is expanded against the file system, and one that
// matches nothing is passed on unchanged.
#pragma once

namespace args {

// Calls `fn(word, ctx)` for each argument after the program name, in
// order, with wildcard arguments expanded where the platform's start-up
// code has not done so already.
void for_each(int argc, char** argv, void (*fn)(const char* word, void* ctx), void* ctx);

}  // namespace args
