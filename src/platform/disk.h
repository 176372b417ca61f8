// The disk, behind one small interface.
//
// Every file operation of a run goes through these functions, so that the
// program opens every file in binary mode on every platform, and so that a
// test can count the operations of a run and make the N-th one fail.
#pragma once

#include <cstddef>

namespace disk {

// An open file; negative when no file is open.
using Handle = int;
constexpr Handle kNoFile = -1;

Handle open_read(const char* name);
// Creates the file, or empties it when it exists.
Handle open_write(const char* name);
// Opens the file for writing from its first byte without emptying it, or
// creates it: what is written overwrites the old bytes in place, and the
// old bytes past the last one written stay until set_length cuts them off.
// Rewriting a file this way spares the system freeing its old pages only
// to take new ones for the new bytes.
Handle open_overwrite(const char* name);
// Reads up to n bytes; returns the count, 0 at the end of the file, -1 on error.
long read(Handle h, char* buf, std::size_t n);
// Writes all n bytes; false on error.
bool write(Handle h, const char* buf, std::size_t n);
// Makes the file n bytes long, cutting off what lies beyond; false on error.
bool set_length(Handle h, unsigned long long n);
// Puts what was written on stable storage; false on error.
bool flush(Handle h);
bool close(Handle h);
// Renames as the host's platform does: fails where another file bears the
// target name (names compared without regard to ASCII case); a file may
// take another case of its own name.
bool rename(const char* from, const char* to);
// Puts `from` in place of `to` in one step, replacing `to` if it exists,
// then puts the folder's new entry on stable storage (sync_folder). True
// once `from` is in place: a failure of the folder's flush does not undo
// that, and a power cut after it can only bring back `to` as it was, whole.
bool replace(const char* from, const char* to);
// Puts the entries of the folder that holds `name` (a renaming into it) on
// stable storage, where the platform does not do so with the renaming.
bool sync_folder(const char* name);

// Fault seam. Counts every operation above from the start of the process
// (a replacement counts twice: the renaming and the folder's flush); when
// armed with n > 0, the n-th operation fails as the disk would fail it, at
// once: the platform layer's waits for a file in use are not part of it.
void fault_arm(long n);
long op_count();

}  // namespace disk
