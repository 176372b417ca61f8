/*
 * Looks for a help request among the typed words, and prints the usage in the console's language
 * with the version set between its two parts.
 */
#include "run/help.h"

#include <cstring>

#include "base/console.h"
#include "base/texts.h"
#include "platform/codepage.h"
#include "platform/typed_args.h"
#include "run/version.h"

bool asks_for_help(int argc, char** argv) {
  bool asked = false;
  typed_args::for_each(argc, argv, [](const char* word, void* ctx) {
    // A match only sets the flag, so later words cannot clear it.
    if (std::strcmp(word, "/?") == 0 || std::strcmp(word, "-?") == 0) *static_cast<bool*>(ctx) = true;
  }, &asked);
  return asked;
}

void print_help() {
  const texts::AroundValue usage = texts::around_value(
      codepage::console_is_japanese() ? texts::kUsageJapanese : texts::kUsageEnglish);
  console::out(usage.before);
  console::out(kVersion);
  console::out(usage.after);
}
