/*
 * Asks Windows for the code page on each call and caches nothing.
 */
#include "platform/codepage.h"

#include <windows.h>

namespace codepage {

bool console_is_japanese() {
  UINT page = GetConsoleOutputCP();
  if (page == 0) page = GetOEMCP();  // no console
  return page == 932;
}

}  // namespace codepage
