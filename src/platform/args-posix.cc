// The host's platform expands wildcards in the arguments at the program's
// start (args-win32.cc); a POSIX system leaves that to the shell, and a
// host that starts the program directly has none. So this build expands
// them itself, deciding as the Windows program's start-up code and file
// system decide on a Japanese Windows, where arguments and names are text
// in code page 932 (cp932.h):
//
// - arguments and names are read by characters: the second byte of a
//   character of two bytes is never a character of its own, so it is
//   neither a wildcard, nor a folder separator (that of "\"), nor a letter;
// - an argument is expanded when it holds "*" or "?", the only wildcards
//   ("[" is an ordinary character); "*" matches any run of characters,
//   "?" exactly one;
// - the pattern is the part after the last "/" or "\" (both separate
//   folders there); the part before it names the folder searched (the
//   current one when there is none), and is put before each name found as
//   written. The folder is found as the host's platform reads a path
//   before any search, by its text alone: a run of separators is one, a
//   name "." goes, a name ".." takes the one before it away (whether that
//   exists or not), and a name that ends with a dot loses that dot; each
//   name left is then found whatever its case. A wildcard in the folder
//   part matches nothing;
// - blanks and dots at the pattern's end are dropped, as the host's
//   platform drops them from a file name, and once the name is used up the
//   rest of the pattern may still hold dots and stars;
// - names match without regard to case (cp932::upper); every entry may
//   match, folders and names that begin with a dot included, but not "."
//   and "..";
// - the names found come in the order of a folder listing of the host's
//   file system (cp932::compare);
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

#include "platform/cp932.h"
#include "platform/names.h"

namespace args {
namespace {

// The names sorted in one pass over the folder.
constexpr std::size_t kBatch = 64;
// An argument expanded: the folder part as written and a name. A longer
// folder part leaves the argument unchanged.
constexpr std::size_t kFolderCap = 4096;

using cp932::first;

bool is_separator(char c) { return c == '/' || c == '\\'; }
bool is_wildcard(char c) { return c == '*' || c == '?'; }

// What an argument is made of: the length of its folder part (up to its
// last separator), whether the pattern after it holds a wildcard, and the
// pattern's length without its trailing blanks and dots.
struct Parts {
  std::size_t folder = 0;
  bool wildcard = false;
  std::size_t pattern = 0;
};

Parts parts_of(const char* arg) {
  Parts parts;
  std::size_t kept = 0;  // the pattern up to its last character that is no blank or dot
  for (std::size_t i = 0; arg[i] != '\0';) {
    const std::size_t n = first(arg + i).bytes;
    const char c = n == 1 ? arg[i] : '\0';
    i += n;
    if (is_separator(c)) {
      parts.folder = kept = i;
      parts.wildcard = false;
    } else {
      parts.wildcard = parts.wildcard || is_wildcard(c);
      if (c != ' ' && c != '.') kept = i;
    }
  }
  parts.pattern = kept - parts.folder;
  return parts;
}

bool has_wildcard(const char* s) {
  for (; *s != '\0'; s += first(s).bytes)
    if (is_wildcard(*s) && first(s).bytes == 1) return true;
  return false;
}

// Appends `n` bytes to the path of `len` bytes; false when they do not fit.
bool append(char* path, std::size_t& len, std::size_t cap, const char* s, std::size_t n) {
  if (len + n >= cap) return false;
  std::memcpy(path + len, s, n);
  len += n;
  path[len] = '\0';
  return true;
}

// Finds the last name of `path` (from `start`) whatever its case where it
// does not exist as spelt, looking for it in the folder above.
void find_last_name(char* path, std::size_t start) {
  struct stat st;
  if (::lstat(path, &st) == 0) return;
  char found[names::kNameMax];
  if (start > 0) path[start - 1] = '\0';
  const char* above = start > 0 ? (start == 1 ? "/" : path) : ".";
  const bool got = names::find_in(above, path + start, found, sizeof found);
  if (start > 0) path[start - 1] = '/';
  if (got && std::strlen(found) == std::strlen(path + start)) std::strcpy(path + start, found);
}

// Turns the folder part `part` (`n` bytes, ending with a separator) into
// a path to open, read by its text as the host's platform reads it (see
// above) with "/" between the names, each found whatever its case. False
// when it does not fit.
bool resolve_folder(const char* part, std::size_t n, char* path, std::size_t cap) {
  std::size_t len = 0;
  path[0] = '\0';
  if (is_separator(part[0]) && !append(path, len, cap, "/", 1)) return false;
  const std::size_t root = len;
  std::size_t ups = 0;  // leading ".." names, which stay
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i, last = i;  // the name's end, and where its last character begins
    while (j < n && !is_separator(part[j])) {
      last = j;
      j += first(part + j).bytes;
    }
    const char* name = part + i;
    std::size_t k = j - i;
    const bool ends_with_dot = k > 0 && j - last == 1 && part[last] == '.';
    i = j + 1;
    if (k == 0 || (k == 1 && name[0] == '.')) continue;
    if (k == 2 && name[0] == '.' && name[1] == '.') {
      if (len > root + ups * 3) {  // take the last name away
        len -= 1;
        while (len > root && path[len - 1] != '/') --len;
        path[len] = '\0';
      } else if (root == 0) {  // above the current folder
        if (!append(path, len, cap, "../", 3)) return false;
        ++ups;
      }
      continue;
    }
    if (ends_with_dot) --k;  // a dot at the end of a folder's name
    const std::size_t start = len;
    if (!append(path, len, cap, name, k)) return false;
    find_last_name(path, start);
    if (!append(path, len, cap, "/", 1)) return false;
  }
  return true;
}

// Whether `name` matches the pattern from `p` to `end`. On a mismatch
// after a "*", that star takes one more character and the match goes on
// from there; an earlier star never needs to.
bool matches(const char* p, const char* end, const char* name) {
  const char* star = nullptr;  // the pattern after the last "*" passed
  const char* from = nullptr;  // where that star's run of characters ends
  while (*name) {
    const cp932::Char c = first(name);
    if (p < end && *p == '*') {
      star = ++p;
      from = name;
      continue;
    }
    if (p < end) {
      const cp932::Char q = first(p);
      if ((q.bytes == 1 && *p == '?') || cp932::upper(q.unit) == cp932::upper(c.unit)) {
        p += q.bytes;
        name += c.bytes;
        continue;
      }
    }
    if (!star) return false;
    p = star;
    from += first(from).bytes;
    name = from;
  }
  while (p < end && (*p == '*' || *p == '.')) ++p;
  return p == end;
}

// The names of one pass, in order.
struct Batch {
  std::size_t count = 0;
  char names[kBatch][names::kNameMax];
};

// Puts `name` into the batch in its place, where it is among the first
// kBatch names.
void take(Batch& b, const char* name) {
  std::size_t at = b.count;
  while (at > 0 && cp932::compare(name, b.names[at - 1]) < 0) --at;
  if (at == kBatch) return;
  const std::size_t last = b.count < kBatch ? b.count : kBatch - 1;
  for (std::size_t i = last; i > at; --i) std::memcpy(b.names[i], b.names[i - 1], names::kNameMax);
  std::memcpy(b.names[at], name, std::strlen(name) + 1);
  if (b.count < kBatch) ++b.count;
}

Batch g_batch;
char g_after[names::kNameMax];             // the last name given
char g_folder[kFolderCap];                 // the folder part, to open
char g_word[kFolderCap + names::kNameMax];  // the folder part as written and a name

// Gives the names that `arg` matches to fn, in order; false when none.
bool expand(const char* arg, void (*fn)(const char*, void*), void* ctx) {
  const Parts parts = parts_of(arg);
  if (!parts.wildcard || parts.folder >= kFolderCap) return false;
  if (!resolve_folder(arg, parts.folder, g_folder, sizeof g_folder)) return false;
  const char* const pattern = arg + parts.folder;
  const char* const pattern_end = pattern + parts.pattern;
  std::memcpy(g_word, arg, parts.folder);
  // A folder part that reads as no folder ("./", "x/../") is the current one.
  const char* folder = g_folder[0] != '\0' ? g_folder : ".";
  bool any = false;
  g_after[0] = '\0';
  for (;;) {
    DIR* dir = opendir(folder);
    if (!dir) return any;
    g_batch.count = 0;
    while (const dirent* e = readdir(dir)) {
      const char* name = e->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      if (std::strlen(name) >= names::kNameMax || !matches(pattern, pattern_end, name)) continue;
      if (any && cp932::compare(name, g_after) <= 0) continue;
      take(g_batch, name);
    }
    closedir(dir);
    for (std::size_t i = 0; i < g_batch.count; ++i) {
      std::memcpy(g_word + parts.folder, g_batch.names[i], std::strlen(g_batch.names[i]) + 1);
      fn(g_word, ctx);
    }
    if (g_batch.count == 0) return any;
    any = true;
    std::memcpy(g_after, g_batch.names[g_batch.count - 1], names::kNameMax);
    if (g_batch.count < kBatch) return true;
  }
}

}  // namespace

void for_each(int argc, char** argv, void (*fn)(const char*, void*), void* ctx) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (has_wildcard(a) && expand(a, fn, ctx)) continue;
    fn(a, ctx);
  }
}

}  // namespace args
