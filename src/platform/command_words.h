// A Windows command line cut into its words as the runtime's start-up
// code cuts it, before any wildcard in them is expanded: the program's
// name first, up to the first blank or tab (or, where it begins with a
// quote, up to the next quote); then words apart by blanks and tabs, where
// quotes group blanks into a word and are taken away, 2n backslashes
// before a quote stand for n backslashes (and the quote does its work),
// 2n + 1 for n backslashes and a quote of the word's own, two quotes
// within quotes for one quote, and backslashes before any other character
// for themselves.
#pragma once

#include <cstddef>

namespace command_words {

// Calls `fn(word, ctx)` for each word of `line` after the program's name,
// in order. Each word is put into `buf` (`cap` bytes, NUL included; a
// longer word is cut to fit).
void for_each(const char* line, char* buf, std::size_t cap, void (*fn)(const char* word, void* ctx),
              void* ctx);

}  // namespace command_words
