// Text files of the host's platform, translated by the program itself.
//
// Files are opened in binary mode and translated here, the same on every
// platform, so that every build reads and writes the same bytes: reading
// turns each CR LF into one LF (a CR not followed by LF stays as it is, and
// a Ctrl-Z is an ordinary byte); writing turns every LF into CR LF.
//
// The translated text is read in record pieces, as the host's platform
// reads a line into a buffer of 255 bytes: at most 254 bytes, ending after
// a line feed or at the 254th byte. A longer line is several pieces. One
// line scanner cuts them, for the record reader and for the counting
// copy alike, so that the pieces counted are the pieces read; the copy
// counts the host's short lines, each one piece, by their line feeds.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/disk.h"

namespace text {

constexpr std::size_t kPieceMax = 254;

// Reads a file's record pieces, from a buffer of its own. The disk is read
// a whole block at a time, into the buffer after room for the bytes of the
// last block that are not read yet: those, fewer than the line scanner's
// look-ahead, are moved there first, so that every read asks for a block
// and lands at the same place. The room holds one byte more, so that the
// bytes not read yet always have a byte before them.
struct Reader {
  static constexpr std::size_t kBlockSize = 1 << 16;
  static constexpr std::size_t kKeepRoom = kPieceMax + 1;
  disk::Handle h = disk::kNoFile;
  std::size_t pos = 0;  // first byte not yet read
  std::size_t end = 0;  // end of the bytes in the buffer
  bool at_eof = false;  // the disk has no more bytes
  bool failed = false;  // a read failed
  // Times the buffer was filled, moving what it holds; a piece's bytes
  // stay where they lie until the next fill (and the NUL after it, until
  // the next piece).
  unsigned long fills = 0;
  // The byte under the NUL that ends the last piece, and where it lies.
  char under_nul = '\0';
  std::size_t nul_at = 0;
  // A piece may be read in words: kReadPast bytes past its NUL are always
  // in the buffer.
  static constexpr std::size_t kReadPast = 8;
  // One byte more than a read fills, for the NUL after a piece that ends
  // with the buffer's last byte, and the bytes that may be read past it.
  char buf[kKeepRoom + kBlockSize + 1 + kReadPast];
};

// Result of reading one piece.
enum class Piece { ok, end, error };

// Opens the file. Every byte of the buffer is touched here, so that the
// memory a run takes does not grow with the size of its files.
bool open(Reader& r, const char* name);
// Reads the next piece. `*piece` shows its translated bytes, NUL bytes
// inside it included, with a NUL after its last byte; it stays valid until
// the next read. The piece is cut in the buffer itself, never copied.
Piece read_piece(Reader& r, std::string_view* piece);
// Passes over up to `most` whole lines that start with `first`, from the
// next piece on, without cutting them into pieces: each is one record,
// however many pieces it takes. Stops before the first line that starts
// otherwise, or that does not end in the buffer as it stands once filled
// (read_piece takes that one, and tells a failed read); gives the count
// passed over.
long skip_lines(Reader& r, char first, long most);
bool close(Reader& r);

// Writes a text file through a buffer of its own. The disk is written a
// whole block at a time, each at a multiple of the block size in the file,
// so that the system copies whole pages; the bytes past a block wait in
// the buffer for the next one, and the last ones go out at close.
struct Writer {
  static constexpr std::size_t kBlockSize = 1 << 16;
  // The longest line composed in place, its line end not counted. Past the
  // block the buffer has room for it with its line end, which is room
  // enough for a CR LF that crosses the end of the block too.
  static constexpr std::size_t kLineMax = 2046;
  disk::Handle h = disk::kNoFile;
  std::size_t len = 0;            // bytes in the buffer, always fewer than a block
  unsigned long long length = 0;  // bytes given to the disk so far
  bool over_old = false;          // opened over old bytes, which close cuts off
  unsigned long blocks = 0;       // blocks written out, each moving what follows
  bool failed = false;            // a write failed; sticky until close
  bool line_start = true;         // nothing written yet, or the last byte was LF
  char buf[kBlockSize + kLineMax + 2];
};

// Creates the file, or empties it. Touches every byte of the buffer, as
// open(Reader&) does.
bool open(Writer& w, const char* name);
// Opens the file to be written anew over its old bytes, or creates it
// (disk::open_overwrite); close then cuts it to what was written, so that
// it holds the same bytes as after open(). A file just written is so
// rewritten without the system first giving back its pages.
bool open_over(Writer& w, const char* name);
// Appends text, turning each LF into CR LF.
void put(Writer& w, std::string_view s);

// Writes out the buffer's first block and moves the rest to its front;
// counts it in `blocks`. Text in the buffer stays where it lies until then.
void write_block(Writer& w);

// A line composed in place: line_begin gives room for Writer::kLineMax
// bytes in the buffer itself (it holds less than a block, so there always
// is), line_end ends the line at `end` with CR LF. The text in between
// holds no LF. They are the path of every segment record, so they are
// inline.
inline char* line_begin(Writer& w) { return w.buf + w.len; }

inline void line_end(Writer& w, char* end) {
  end[0] = '\r';
  end[1] = '\n';
  w.len = std::size_t(end + 2 - w.buf);
  w.line_start = true;
  if (w.len >= Writer::kBlockSize) write_block(w);
}

// Writes out what is buffered, cuts off the old bytes past it (after
// open_over) and, with `sync`, puts the file on stable storage. Then
// closes. False when any write, the cut, the flush or the close failed.
bool close(Writer& w, bool sync);

// What the counting copy found.
struct CopyCount {
  long pieces;      // pieces copied: all of them, or limit + 1
  bool over_limit;  // the file has more than `limit` pieces
  bool read_failed;
};

// Copies the rest of `r` into `w` as reading each piece and putting it
// would (every LF that has no CR before it is given one), and counts the
// pieces; stops after the piece that passes `limit`.
CopyCount copy_counting(Reader& r, Writer& w, long limit);

}  // namespace text
