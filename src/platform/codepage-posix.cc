/*
 * Gives a fixed answer on POSIX systems, without asking the terminal or locale.
 */
#include "platform/codepage.h"

namespace codepage {

bool console_is_japanese() { return false; }

}  // namespace codepage
