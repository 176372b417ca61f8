// Text files of the host's platform, translated by the program itself.
//
// Files are opened in binary mode and translated here, the same on every
// platform, so that every build reads and writes the same bytes: reading
// turns each CR LF into one LF (a CR not followed by LF stays as it is, and
// a Ctrl-Z is an ordinary byte); writing turns every LF into CR LF.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/disk.h"

namespace text {

// Record pieces are cut from the translated text with a buffer of 255
// bytes: at most 254 bytes, ending after a line feed or at the 254th byte.
constexpr std::size_t kPieceBuffer = 255;
constexpr std::size_t kPieceMax = kPieceBuffer - 1;

struct Reader {
  disk::Handle h = disk::kNoFile;
  std::size_t pos = 0;
  std::size_t end = 0;
  bool at_eof = false;  // the disk has no more bytes
  bool failed = false;  // a read failed
  char piece[kPieceBuffer];  // a piece that could not be cut in place
  char buf[1 << 14];
};

// Result of reading one piece.
enum class Piece { ok, end, error };

bool open(Reader& r, const char* name);
// Reads the next piece. `*piece` shows it, NUL bytes inside it included,
// with a NUL after its last byte; it stays valid until the next read. A
// line that ends with CR LF inside the buffer (the host's usual line) is
// translated where it lies, without a copy.
Piece read_piece(Reader& r, std::string_view* piece);
bool close(Reader& r);

struct Writer;

// Copies the rest of `r` into `w` as read_piece and put would, piece by
// piece, but in whole runs of bytes, and counts the pieces. Stops at the
// end of the line on which the count passes `limit`; the count is then
// limit + 1. Piece::error when a read failed, else Piece::end.
Piece copy_counting(Reader& r, Writer& w, long limit, long* count);

struct Writer {
  disk::Handle h = disk::kNoFile;
  std::size_t len = 0;
  bool failed = false;      // a write failed; sticky until close
  bool line_start = true;   // nothing written yet, or the last byte was LF
  char buf[1 << 14];
};

bool open(Writer& w, const char* name);
// Appends text, turning each LF into CR LF.
void put(Writer& w, const char* s, std::size_t n);
void put(Writer& w, const char* s);
// Writes out what is buffered; false once any write failed.
bool drain(Writer& w);

// A line composed in place: line_begin gives room for `n` bytes (less than
// the buffer holds) in the buffer itself, line_end ends the line at `end`
// with CR LF. The text in between holds no LF. They are the path of every
// segment record, so they are inline.
inline char* line_begin(Writer& w, std::size_t n) {
  if (sizeof w.buf - w.len < n + 2) drain(w);
  return w.buf + w.len;
}

inline void line_end(Writer& w, char* end) {
  end[0] = '\r';
  end[1] = '\n';
  w.len = std::size_t(end + 2 - w.buf);
  w.line_start = true;
}

// Writes out what is buffered; with `sync`, also to stable storage. Then
// closes. False when any write, the flush or the close failed.
bool close(Writer& w, bool sync);

}  // namespace text
