// File names as the host's platform treats them: without regard to case.
#pragma once

#include <cstddef>

namespace names {

// Room for the name of a folder entry, its NUL included: the longest name
// a POSIX system gives an entry (NAME_MAX, 255 bytes), and more than the
// host's platform gives one in its code page.
constexpr std::size_t kNameMax = 256;

// Finds the name under which `wanted` exists in the current directory,
// whatever the case of its letters (as the host's file system compares
// names, in the characters of its code page); an entry spelt exactly as `wanted` is
// preferred when several match. Writes the name found into `out`
// (capacity `cap`) and returns true; returns false when none exists or the
// name does not fit.
bool find(const char* wanted, char* out, std::size_t cap);

// The same in the folder `folder` (a path to open) rather than the current
// one; `wanted` and the name found are names of its entries.
bool find_in(const char* folder, const char* wanted, char* out, std::size_t cap);

// Whether the current directory holds an entry that bears `wanted` in
// some case other than the entry named exactly `self`. A folder of a file
// system that keeps case and tells it apart (wine's on a Linux disk, a
// folder made case-sensitive on Windows) can hold two such entries side by
// side; the host's platform then cannot rename one to the other's name.
bool other_exists(const char* wanted, const char* self);

}  // namespace names
