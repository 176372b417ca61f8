// The host's platform expands wildcards in the arguments at the program's
// start (args-win32.cc); a POSIX system leaves that to the shell, and a
// host that starts the program directly has none. So this build expands
// them itself, deciding as the Windows program's start-up code and file
// system decide:
//
// - an argument is expanded when it holds "*" or "?", the only wildcards
//   ("[" and "\" are ordinary characters); "*" matches any run of
//   characters, "?" exactly one;
// - the pattern is the part after the last "/" or "\" (both separate
//   folders there); the part before it names the folder searched (the
//   current one when there is none), found whatever the case of its
//   names, and is put before each name found as written; a wildcard in it
//   matches nothing;
//   blanks and dots at the pattern's end are dropped, as the host's
//   platform drops them from a file name, and once the name is used up the
//   rest of the pattern may still hold dots and stars;
// - names match without regard to ASCII case; every entry may match,
//   folders and names that begin with a dot included, but not "." and "..";
// - the names found come in the order of their upper-case spelling, names
//   of the same spelling in the order of their bytes;
// - an argument that matches nothing is passed on unchanged.
//
// There is no dynamic memory in a run: the names are sorted kBatch at a
// time, in a fixed table. Each pass over the folder takes the next kBatch
// names in order after the last one given, so any number of them comes
// through, in one pass per kBatch names.
#include "platform/args.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

#include "base/chars.h"
#include "platform/names.h"

namespace args {
namespace {

// A folder entry's name, NUL included (NAME_MAX + 1).
constexpr std::size_t kNameCap = 256;
// The names sorted in one pass over the folder.
constexpr std::size_t kBatch = 64;
// An argument expanded: the folder part as written and a name. A longer
// folder part leaves the argument unchanged.
constexpr std::size_t kFolderCap = 4096;

using chars::to_upper;

// The order of the names found: upper-case spelling, then bytes.
int compare(const char* a, const char* b) {
  for (const char *p = a, *q = b;; ++p, ++q) {
    const unsigned char x = static_cast<unsigned char>(to_upper(*p));
    const unsigned char y = static_cast<unsigned char>(to_upper(*q));
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) break;
  }
  const int c = std::strcmp(a, b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Turns the folder part `part` (`n` bytes, ending with a separator) into
// a path to open: "/" for each separator, each name as the folder spells
// it where it exists only in another case. False when it does not fit.
bool resolve_folder(const char* part, std::size_t n, char* path, std::size_t cap) {
  if (n >= cap) return false;
  std::size_t len = 0;
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i;
    while (j < n && part[j] != '/' && part[j] != '\\') ++j;
    const std::size_t start = len;
    std::memcpy(path + len, part + i, j - i);
    len += j - i;
    path[len] = '\0';
    struct stat st;
    if (j > i && ::lstat(path, &st) != 0) {
      // The name in another case: look for it in the folder above.
      char found[kNameCap];
      if (start > 0) path[start - 1] = '\0';
      const char* above = start > 0 ? (start == 1 ? "/" : path) : ".";
      const bool got = names::find_in(above, path + start, found, sizeof found);
      if (start > 0) path[start - 1] = '/';
      if (got) std::memcpy(path + start, found, j - i);
    }
    if (j < n) path[len++] = '/';
    path[len] = '\0';
    i = j + 1;
  }
  return true;
}

// Whether `name` matches the first `n` characters of `pattern`. On a
// mismatch after a "*", that star takes one more character and the match
// goes on from there; an earlier star never needs to.
bool matches(const char* pattern, std::size_t n, const char* name) {
  const char* p = pattern;
  const char* const end = pattern + n;
  const char* star = nullptr;  // the pattern after the last "*" passed
  const char* from = nullptr;  // where that star's run of characters ends
  while (*name) {
    if (p < end && *p == '*') {
      star = ++p;
      from = name;
    } else if (p < end && (*p == '?' || chars::to_lower(*p) == chars::to_lower(*name))) {
      ++p;
      ++name;
    } else if (star) {
      p = star;
      name = ++from;
    } else {
      return false;
    }
  }
  while (p < end && (*p == '*' || *p == '.')) ++p;
  return p == end;
}

// The names of one pass, in order.
struct Batch {
  std::size_t count = 0;
  char names[kBatch][kNameCap];
};

// Puts `name` into the batch in its place, where it is among the first
// kBatch names.
void take(Batch& b, const char* name) {
  std::size_t at = b.count;
  while (at > 0 && compare(name, b.names[at - 1]) < 0) --at;
  if (at == kBatch) return;
  const std::size_t last = b.count < kBatch ? b.count : kBatch - 1;
  for (std::size_t i = last; i > at; --i) std::memcpy(b.names[i], b.names[i - 1], kNameCap);
  std::memcpy(b.names[at], name, std::strlen(name) + 1);
  if (b.count < kBatch) ++b.count;
}

Batch g_batch;
char g_after[kNameCap];            // the last name given
char g_folder[kFolderCap];           // the folder part, to open
char g_word[kFolderCap + kNameCap];  // the folder part as written and a name

// Gives the names that `arg` matches to fn, in order; false when none.
bool expand(const char* arg, void (*fn)(const char*, void*), void* ctx) {
  std::size_t folder_len = 0;
  for (std::size_t i = 0; arg[i]; ++i)
    if (arg[i] == '/' || arg[i] == '\\') folder_len = i + 1;
  if (folder_len >= kFolderCap) return false;
  const char* pattern = arg + folder_len;
  if (std::strpbrk(pattern, "*?") == nullptr) return false;  // the wildcard is in the folder part
  std::size_t n = std::strlen(pattern);
  while (n > 0 && (pattern[n - 1] == ' ' || pattern[n - 1] == '.')) --n;

  if (!resolve_folder(arg, folder_len, g_folder, sizeof g_folder)) return false;
  std::memcpy(g_word, arg, folder_len);
  const char* folder = folder_len ? g_folder : ".";
  bool any = false;
  g_after[0] = '\0';
  for (;;) {
    DIR* dir = opendir(folder);
    if (!dir) return any;
    g_batch.count = 0;
    while (const dirent* e = readdir(dir)) {
      const char* name = e->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      if (std::strlen(name) >= kNameCap || !matches(pattern, n, name)) continue;
      if (any && compare(name, g_after) <= 0) continue;
      take(g_batch, name);
    }
    closedir(dir);
    for (std::size_t i = 0; i < g_batch.count; ++i) {
      std::memcpy(g_word + folder_len, g_batch.names[i], std::strlen(g_batch.names[i]) + 1);
      fn(g_word, ctx);
    }
    if (g_batch.count == 0) return any;
    any = true;
    std::memcpy(g_after, g_batch.names[g_batch.count - 1], kNameCap);
    if (g_batch.count < kBatch) return true;
  }
}

}  // namespace

void for_each(int argc, char** argv, void (*fn)(const char*, void*), void* ctx) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strpbrk(a, "*?") && expand(a, fn, ctx)) continue;
    fn(a, ctx);
  }
}

}  // namespace args
