#include "platform/disk.h"

#include "platform/disk_sys.h"

namespace disk {
namespace {

long g_ops = 0;
long g_fail_at = 0;

// Counts one operation; true when the seam makes this one fail.
bool injected_failure() {
  ++g_ops;
  return g_fail_at > 0 && g_ops == g_fail_at;
}

}  // namespace

void fault_arm(long n) {
  g_fail_at = n;
  g_ops = 0;
}

long op_count() { return g_ops; }

Handle open_read(const char* name) {
  if (injected_failure()) return kNoFile;
  return sys::open_read(name);
}

Handle open_write(const char* name) {
  if (injected_failure()) return kNoFile;
  return sys::open_write(name);
}

Handle open_overwrite(const char* name) {
  if (injected_failure()) return kNoFile;
  return sys::open_overwrite(name);
}

long read(Handle h, char* buf, std::size_t n) {
  if (injected_failure()) return -1;
  return sys::read(h, buf, n);
}

bool write(Handle h, const char* buf, std::size_t n) {
  if (injected_failure()) return false;
  return sys::write(h, buf, n);
}

bool set_length(Handle h, unsigned long long n) {
  if (injected_failure()) return false;
  return sys::set_length(h, n);
}

bool flush(Handle h) {
  if (injected_failure()) return false;
  return sys::flush(h);
}

bool close(Handle h) {
  // A failed close still gives the handle back, as the platforms do.
  if (injected_failure()) {
    sys::close(h);
    return false;
  }
  return sys::close(h);
}

bool rename(const char* from, const char* to) {
  if (injected_failure()) return false;
  return sys::rename(from, to);
}

bool replace(const char* from, const char* to) {
  if (injected_failure()) return false;
  if (!sys::replace(from, to)) return false;
  // The result is in place and the host will read it: a folder that
  // cannot be flushed (a file system without flushes of folders, say)
  // leaves it there, so that is no failure of the replacement.
  sync_folder(to);
  return true;
}

bool sync_folder(const char* name) {
  if (injected_failure()) return false;
  return sys::sync_folder(name);
}

}  // namespace disk
