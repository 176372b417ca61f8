// File names as the host's platform treats them: without regard to case.
#pragma once

#include <cstddef>

namespace names {

// Finds the name under which `wanted` exists in the current directory,
// whatever the ASCII case of its letters; an entry spelt exactly as
// `wanted` is preferred when several match. Writes the name found into
// `out` (capacity `cap`) and returns true; returns false when none exists
// or the name does not fit.
bool find(const char* wanted, char* out, std::size_t cap);

// The same in the folder `folder` (a path to open) rather than the current
// one; `wanted` and the name found are names of its entries.
bool find_in(const char* folder, const char* wanted, char* out, std::size_t cap);

}  // namespace names
