// The platform's own file operations, one file per platform
// (disk-posix.cc, disk-win32.cc). Only disk.cc calls them.
#pragma once

#include <cstddef>

#include "platform/disk.h"

namespace disk::sys {

Handle open_read(const char* name);
Handle open_write(const char* name);
Handle open_overwrite(const char* name);
long read(Handle h, char* buf, std::size_t n);
bool write(Handle h, const char* buf, std::size_t n);
bool set_length(Handle h, unsigned long long n);
bool flush(Handle h);
bool close(Handle h);
bool rename(const char* from, const char* to);
bool replace(const char* from, const char* to);
bool sync_folder(const char* name);

}  // namespace disk::sys
