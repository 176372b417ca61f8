#include "platform/textfile.h"

#include <cstring>

namespace text {
namespace {

// How a piece ends.
enum class PieceEnd {
  line_feed,  // with the line's LF, which stood alone on the disk
  cr_lf,      // with the line's LF, which was a CR LF on the disk
  cut,        // after its 254th byte; the line goes on in the next piece
  file_end,   // at the end of the file, without a line end
};

// The next piece of the text, as the line scanner finds it.
struct PieceSpan {
  std::size_t disk_bytes;  // bytes it takes on the disk, its line end included
  std::size_t length;      // bytes of the piece once translated
  PieceEnd end;
};

// The scanner looks one byte past the longest piece: a CR as the 254th
// byte may be the first half of the line's CR LF.
constexpr std::size_t kLookAhead = kPieceMax + 1;

// The line scanner: finds the next piece in the `avail` disk bytes at `p`.
// Those must reach kLookAhead bytes ahead, or to the end of the file;
// `avail` 0 (the end of the file) gives a span of no bytes.
PieceSpan scan_piece(const char* p, std::size_t avail) {
  const std::size_t look = avail < kLookAhead ? avail : kLookAhead;
  const char* const lf = static_cast<const char*>(std::memchr(p, '\n', look));
  if (lf) {
    const std::size_t at = std::size_t(lf - p);
    // A CR LF gives one LF; the piece ends with it.
    if (at > 0 && lf[-1] == '\r') return {at + 1, at, PieceEnd::cr_lf};
    // A bare LF, unless it would be the 255th byte.
    if (at < kPieceMax) return {at + 1, at + 1, PieceEnd::line_feed};
  }
  if (avail >= kPieceMax) return {kPieceMax, kPieceMax, PieceEnd::cut};
  return {avail, avail, PieceEnd::file_end};
}

// Short lines with CR LF, as the host writes them, are counted 64 bytes at
// a time: in a stretch of lines where every 64 bytes hold a line feed, no
// line is longer than 127 bytes, so each is one piece; where each line
// feed has a CR before it, the lines go out as they lie. Their line feeds
// then count their pieces, and no piece need be cut to count them.
constexpr std::size_t kStretch = 64;

struct Lines {
  std::size_t disk_bytes;  // from the start up to the last line feed counted
  long count;
};

// The whole lines at `p` (a piece's start) among `avail` bytes, in
// stretches of kStretch bytes that each hold a line feed and no bare one,
// up to `most` lines. A line feed first of all stands alone, as it does
// for the line scanner, which looks no further back than a piece's start;
// the byte before `p` must be readable all the same.
Lines short_crlf_lines(const char* p, std::size_t avail, long most) {
  long count = 0;
  std::size_t at = 0;
  for (; avail - at >= kStretch; at += kStretch) {
    // Byte-wide counts, which the compiler sums sixteen bytes at a time.
    const char* const c = p + at;
    const char* const before = c - 1;  // the byte before each
    unsigned char lf = 0, bare = 0;
    for (std::size_t i = 0; i < kStretch; ++i) {
      const unsigned char is_lf = c[i] == '\n';
      lf = static_cast<unsigned char>(lf + is_lf);
      bare = static_cast<unsigned char>(bare + (is_lf & (before[i] != '\r')));
    }
    bare = static_cast<unsigned char>(bare + ((at == 0) & (c[0] == '\n') & (c[-1] == '\r')));
    if (lf == 0 || bare != 0 || count + long(lf) > most) break;
    count += long(lf);
  }
  if (at == 0) return {0, 0};
  std::size_t end = at;  // after the last line feed of the last stretch taken
  while (p[end - 1] != '\n') --end;
  return {end, count};
}

// Whether the buffer holds the scanner's look-ahead, or all the file has.
bool filled(const Reader& r) { return r.end - r.pos >= kLookAhead || r.at_eof || r.failed; }

// Reads more of the file until the scanner's look-ahead is in the buffer
// or the file has no more. The unread bytes from `r.pos` on, fewer than
// the look-ahead, move to just before the block, and a whole block is read
// after them. A read may deliver fewer bytes than asked for, so read until
// then.
void fill(Reader& r) {
  char* const block = r.buf + Reader::kKeepRoom;
  while (!filled(r)) {
    const std::size_t keep = r.end - r.pos;
    ++r.fills;
    std::memmove(block - keep, r.buf + r.pos, keep);
    r.pos = Reader::kKeepRoom - keep;
    r.end = Reader::kKeepRoom;
    const long got = disk::read(r.h, block, Reader::kBlockSize);
    if (got < 0)
      r.failed = true;
    else if (got == 0)
      r.at_eof = true;
    else
      r.end += std::size_t(got);
  }
}

// Gives the disk `n` bytes from the buffer's front, unless a write failed
// before.
void write_out(Writer& w, std::size_t n) {
  if (!w.failed && !disk::write(w.h, w.buf, n)) w.failed = true;
  w.length += n;
}

// Appends bytes that are already in the disk's form, untranslated.
void put_disk_bytes(Writer& w, const char* s, std::size_t n) {
  if (n > 0) w.line_start = s[n - 1] == '\n';
  while (n > 0) {
    const std::size_t room = Writer::kBlockSize - w.len;
    const std::size_t take = n < room ? n : room;
    std::memcpy(w.buf + w.len, s, take);
    w.len += take;
    s += take;
    n -= take;
    if (w.len == Writer::kBlockSize) write_block(w);
  }
}

}  // namespace

bool open(Reader& r, const char* name) {
  std::memset(r.buf, 0, sizeof r.buf);
  r.h = disk::open_read(name);
  ++r.fills;  // what the buffer held is gone
  r.pos = r.end = 0;
  r.at_eof = r.failed = false;
  r.nul_at = 0;
  r.under_nul = r.buf[0];
  return r.h != disk::kNoFile;
}

Piece read_piece(Reader& r, std::string_view* piece) {
  // The NUL after the last piece stands on the first byte of this one, or
  // on the line feed that the last one took in.
  r.buf[r.nul_at] = r.under_nul;
  if (r.end - r.pos < kLookAhead) {
    fill(r);
    if (r.failed) return Piece::error;
  }
  char* const p = r.buf + r.pos;
  const PieceSpan span = scan_piece(p, r.end - r.pos);
  if (span.disk_bytes == 0) return Piece::end;
  char* const nul = p + span.length;
  if (span.end == PieceEnd::cr_lf) nul[-1] = '\n';
  r.nul_at = std::size_t(nul - r.buf);
  r.under_nul = *nul;
  *nul = '\0';
  r.pos += span.disk_bytes;
  *piece = std::string_view(p, span.length);
  return Piece::ok;
}

long skip_lines(Reader& r, char first, long most) {
  r.buf[r.nul_at] = r.under_nul;
  long count = 0;
  while (count < most) {
    if (r.end - r.pos < kLookAhead) {
      fill(r);
      if (r.failed) break;
    }
    const char* const p = r.buf + r.pos;
    const std::size_t avail = r.end - r.pos;
    if (avail == 0 || *p != first) break;
    const char* const lf = static_cast<const char*>(std::memchr(p, '\n', avail));
    if (!lf) break;
    r.pos += std::size_t(lf - p) + 1;
    ++count;
  }
  // No NUL stands in the buffer now.
  r.nul_at = r.pos;
  r.under_nul = r.buf[r.pos];
  return count;
}

bool close(Reader& r) {
  bool ok = disk::close(r.h);
  r.h = disk::kNoFile;
  return ok;
}

namespace {

void start(Writer& w, disk::Handle h, bool over_old) {
  std::memset(w.buf, 0, sizeof w.buf);
  w.h = h;
  w.len = 0;
  w.length = 0;
  w.over_old = over_old;
  w.failed = false;
  w.line_start = true;
}

}  // namespace

bool open(Writer& w, const char* name) {
  start(w, disk::open_write(name), false);
  return w.h != disk::kNoFile;
}

bool open_over(Writer& w, const char* name) {
  start(w, disk::open_overwrite(name), true);
  return w.h != disk::kNoFile;
}

void write_block(Writer& w) {
  write_out(w, Writer::kBlockSize);
  ++w.blocks;
  w.len -= Writer::kBlockSize;
  std::memmove(w.buf, w.buf + Writer::kBlockSize, w.len);
}

void put(Writer& w, std::string_view text) {
  const char* s = text.data();
  std::size_t n = text.size();
  if (n > 0) w.line_start = s[n - 1] == '\n';
  while (n > 0) {
    // Up to the end of the block; a CR LF may cross it by one byte.
    const std::size_t room = Writer::kBlockSize - w.len;
    const std::size_t look = n < room ? n : room;
    const char* lf = static_cast<const char*>(std::memchr(s, '\n', look));
    const std::size_t k = lf ? std::size_t(lf - s) : look;
    std::memcpy(w.buf + w.len, s, k);
    w.len += k;
    s += k;
    n -= k;
    if (lf) {
      w.buf[w.len++] = '\r';
      w.buf[w.len++] = '\n';
      ++s;
      --n;
    }
    if (w.len >= Writer::kBlockSize) write_block(w);
  }
}

bool close(Writer& w, bool sync) {
  if (w.len > 0) write_out(w, w.len);
  w.len = 0;
  bool ok = !w.failed;
  if (ok && w.over_old && !disk::set_length(w.h, w.length)) ok = false;
  if (ok && sync && !disk::flush(w.h)) ok = false;
  if (!disk::close(w.h)) ok = false;
  w.h = disk::kNoFile;
  return ok;
}

CopyCount copy_counting(Reader& r, Writer& w, long limit) {
  // Reading turns CR LF into LF and writing turns LF into CR LF, so the
  // copy is the file with each bare LF given a CR. The host's lines end
  // with CR LF and go out as they lie, a run of many lines at a time.
  long pieces = 0;
  const char* run = r.buf + r.pos;  // scanned, not yet copied
  while (pieces <= limit) {
    const Lines lines = short_crlf_lines(r.buf + r.pos, r.end - r.pos, limit + 1 - pieces);
    r.pos += lines.disk_bytes;
    pieces += lines.count;
    if (pieces > limit) break;
    if (!filled(r)) {
      put_disk_bytes(w, run, std::size_t(r.buf + r.pos - run));
      fill(r);
      run = r.buf + r.pos;
      if (r.failed) break;
    }
    const char* const p = r.buf + r.pos;
    const PieceSpan span = scan_piece(p, r.end - r.pos);
    if (span.disk_bytes == 0) break;
    ++pieces;
    r.pos += span.disk_bytes;
    if (span.end == PieceEnd::line_feed) {
      put_disk_bytes(w, run, std::size_t(p + span.disk_bytes - 1 - run));
      put_disk_bytes(w, "\r\n", 2);
      run = p + span.disk_bytes;
    }
  }
  put_disk_bytes(w, run, std::size_t(r.buf + r.pos - run));
  return {pieces, pieces > limit, r.failed};
}

}  // namespace text
