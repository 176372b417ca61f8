// The code page of the console that the program writes to: the help comes
// in Japanese where the console shows code page 932.
#pragma once

namespace codepage {

// Whether the console's output code page is 932 (Japanese). On Windows
// the console's own, or, where the program has no console, the OEM code
// page, which a console would start with. On Linux never: its console is
// not in code page 932.
bool console_is_japanese();

}  // namespace codepage
