#include "platform/command_words.h"

namespace command_words {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Adds one character to the word being built, where there is room.
void put(char* buf, std::size_t cap, std::size_t& len, char c) {
  if (len + 1 < cap) buf[len++] = c;
}

}  // namespace

void for_each(const char* line, char* buf, std::size_t cap, void (*fn)(const char*, void*),
              void* ctx) {
  if (cap == 0) return;
  const char* p = line;
  // The program's name: no backslash escapes a quote in it.
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p && !is_blank(*p)) ++p;
  }
  for (;;) {
    while (is_blank(*p)) ++p;
    if (!*p) return;
    std::size_t len = 0;
    bool quoted = false;
    while (*p && (quoted || !is_blank(*p))) {
      std::size_t backslashes = 0;
      while (*p == '\\') {
        ++backslashes;
        ++p;
      }
      if (*p != '"') {
        for (; backslashes > 0; --backslashes) put(buf, cap, len, '\\');
        if (*p && (quoted || !is_blank(*p))) put(buf, cap, len, *p++);
        continue;
      }
      for (std::size_t i = 0; i < backslashes / 2; ++i) put(buf, cap, len, '\\');
      if (backslashes % 2 == 1) {
        put(buf, cap, len, '"');  // an escaped quote belongs to the word
      } else if (quoted && p[1] == '"') {
        put(buf, cap, len, '"');  // two quotes within quotes: one quote
        ++p;
      } else {
        quoted = !quoted;
      }
      ++p;
    }
    buf[len] = '\0';
    fn(buf, ctx);
  }
}

}  // namespace command_words
