// The wildcard expansion when the C library's glob cannot finish (it runs
// out of memory): the argument goes on unchanged, as one that matches
// nothing does. This program puts its own glob in front of the C library's,
// which it calls unless told to fail.
#include <dlfcn.h>
#include <glob.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/args.h"

namespace {
bool g_fail = false;
}  // namespace

extern "C" int glob(const char* pattern, int flags, int (*errfunc)(const char*, int),
                    glob_t* pglob) noexcept {
  if (g_fail) return GLOB_NOSPACE;
  using Glob = int (*)(const char*, int, int (*)(const char*, int), glob_t*);
  static Glob real = reinterpret_cast<Glob>(::dlsym(RTLD_NEXT, "glob"));
  return real(pattern, flags, errfunc, pglob);
}

namespace {

std::vector<std::string> words_of(std::vector<const char*> argv) {
  std::vector<std::string> words;
  args::for_each(int(argv.size()), const_cast<char**>(argv.data()),
                 [](const char* w, void* ctx) { static_cast<std::vector<std::string>*>(ctx)->push_back(w); },
                 &words);
  return words;
}

TEST(Wildcards, ArgumentGoesOnUnchangedWhenTheExpansionFails) {
  const std::vector<const char*> argv = {"segchain", "/t1", "/src/*.cc", "-m?", "x"};
  const std::vector<std::string> unchanged = {"/t1", "/src/*.cc", "-m?", "x"};
  g_fail = true;
  EXPECT_EQ(words_of(argv), unchanged);
  g_fail = false;
  // The same words when nothing matches them, through the C library's glob.
  EXPECT_EQ(words_of({"segchain", "/t1", "/no-such-folder/*.cc", "-m?", "x"}),
            (std::vector<std::string>{"/t1", "/no-such-folder/*.cc", "-m?", "x"}));
}

}  // namespace
