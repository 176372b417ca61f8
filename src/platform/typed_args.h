// The program's arguments as they were typed on its command line, before
// any wildcard in them was expanded (platform/args.h gives them expanded).
// A word asks for something by how it was typed: "/?" asks for the help,
// even where a name of one character in the root folder would match it.
#pragma once

namespace typed_args {

// Calls `fn(word, ctx)` for each argument after the program's name, as
// typed, in order.
void for_each(int argc, char** argv, void (*fn)(const char* word, void* ctx), void* ctx);

}  // namespace typed_args
