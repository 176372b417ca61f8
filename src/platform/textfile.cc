#include "platform/textfile.h"

#include <cstring>

namespace text {
namespace {

// Refills the buffer, keeping the unread bytes from `r.pos` on.
void refill(Reader& r) {
  std::size_t keep = r.end - r.pos;
  if (keep > 0 && r.pos > 0) std::memmove(r.buf, r.buf + r.pos, keep);
  r.pos = 0;
  r.end = keep;
  if (r.at_eof || r.failed) return;
  long got = disk::read(r.h, r.buf + keep, sizeof r.buf - keep);
  if (got < 0) {
    r.failed = true;
  } else if (got == 0) {
    r.at_eof = true;
  } else {
    r.end += std::size_t(got);
  }
}

// Cuts the next piece byte by byte into `rec`: lines that end with a bare
// LF, a CR LF across the buffer's end, long lines and the file's end.
std::size_t copy_piece(Reader& r, char* rec) {
  std::size_t n = 0;
  while (n < kPieceMax) {
    // Two bytes are needed to tell a CR LF from a lone CR; a read may
    // deliver fewer than asked for, so read until they are there.
    while (r.end - r.pos < 2 && !r.at_eof && !r.failed) refill(r);
    if (r.pos == r.end) break;
    const char* p = r.buf + r.pos;
    std::size_t avail = r.end - r.pos;
    if (p[0] == '\r') {
      if (avail >= 2 && p[1] == '\n') {
        rec[n++] = '\n';
        r.pos += 2;
        break;
      }
      if (avail < 2 && !r.at_eof) break;  // a read failed after the CR
      rec[n++] = '\r';
      ++r.pos;
      continue;
    }
    // Copy ordinary bytes in one go, up to a CR, an LF or the piece's end.
    std::size_t room = kPieceMax - n;
    std::size_t take = avail < room ? avail : room;
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', take));
    std::size_t k = lf ? std::size_t(lf - p) + 1 : take;
    const char* cr = static_cast<const char*>(std::memchr(p, '\r', k));
    bool line_end = lf != nullptr;
    if (cr) {
      k = std::size_t(cr - p);
      line_end = false;
    }
    std::memcpy(rec + n, p, k);
    n += k;
    r.pos += k;
    if (line_end) break;
  }
  rec[n] = '\0';
  return n;
}

// Appends bytes that are already in the disk's form, untranslated.
void put_bytes(Writer& w, const char* s, std::size_t n) {
  while (n > 0) {
    if (w.len == sizeof w.buf) drain(w);
    const std::size_t room = sizeof w.buf - w.len;
    const std::size_t take = n < room ? n : room;
    std::memcpy(w.buf + w.len, s, take);
    w.len += take;
    s += take;
    n -= take;
  }
}

// Pieces of a line of `len` translated bytes.
long pieces(std::size_t len) { return long((len + kPieceMax - 1) / kPieceMax); }

}  // namespace

bool drain(Writer& w) {
  if (w.len > 0 && !w.failed && !disk::write(w.h, w.buf, w.len)) w.failed = true;
  w.len = 0;
  return !w.failed;
}

bool open(Reader& r, const char* name) {
  r.h = disk::open_read(name);
  r.pos = r.end = 0;
  r.at_eof = r.failed = false;
  return r.h != disk::kNoFile;
}

Piece read_piece(Reader& r, std::string_view* piece) {
  // A line that ends with CR LF within the next kPieceMax + 1 bytes fits
  // one piece: its CR becomes the LF and its LF the NUL after the piece.
  // Lone CRs before it are ordinary bytes and stay.
  char* const p = r.buf + r.pos;
  const std::size_t avail = r.end - r.pos;
  const std::size_t look = avail < kPieceMax + 1 ? avail : kPieceMax + 1;
  char* const lf = static_cast<char*>(std::memchr(p, '\n', look));
  if (lf && lf > p && lf[-1] == '\r' && !r.failed) {
    lf[-1] = '\n';
    lf[0] = '\0';
    *piece = std::string_view(p, std::size_t(lf - p));
    r.pos += std::size_t(lf - p) + 1;
    return Piece::ok;
  }
  const std::size_t n = copy_piece(r, r.piece);
  *piece = std::string_view(r.piece, n);
  if (r.failed) return Piece::error;
  return n > 0 ? Piece::ok : Piece::end;
}

Piece copy_counting(Reader& r, Writer& w, long limit, long* count) {
  // Reading turns CR LF into LF and writing turns LF into CR LF, so the
  // copy is the file with each LF that has no CR before it given one. A
  // line's pieces follow from its translated length. The host's lines end
  // with CR LF and are copied as they lie, a whole buffer at a time.
  long n = 0;
  std::size_t line = 0;  // bytes of the line so far, a CR before the LF included
  bool cr = false;       // the last byte of the line so far is a CR
  while (n <= limit) {
    if (r.pos == r.end) {
      refill(r);
      if (r.pos == r.end) break;
    }
    const char* const end = r.buf + r.end;
    const char* run = r.buf + r.pos;  // read, not yet copied
    const char* p = run;
    while (p < end && n <= limit) {
      const char* lf = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
      if (!lf) {
        line += std::size_t(end - p);
        cr = end[-1] == '\r';
        p = end;
        break;
      }
      if (lf > p) cr = lf[-1] == '\r';
      line += std::size_t(lf - p);
      if (cr) {
        // The CR before the LF and the LF give one byte.
        n += pieces(line);
      } else {
        put_bytes(w, run, std::size_t(lf - run));
        put_bytes(w, "\r\n", 2);
        run = lf + 1;
        n += pieces(line + 1);
      }
      p = lf + 1;
      line = 0;
      cr = false;
    }
    put_bytes(w, run, std::size_t(p - run));
    r.pos = std::size_t(p - r.buf);
  }
  n += pieces(line);
  *count = n <= limit ? n : limit + 1;
  if (r.failed) return Piece::error;
  return Piece::end;
}

bool close(Reader& r) {
  bool ok = disk::close(r.h);
  r.h = disk::kNoFile;
  return ok;
}

bool open(Writer& w, const char* name) {
  w.h = disk::open_write(name);
  w.len = 0;
  w.failed = false;
  w.line_start = true;
  return w.h != disk::kNoFile;
}

void put(Writer& w, const char* s, std::size_t n) {
  if (n > 0) w.line_start = s[n - 1] == '\n';
  while (n > 0) {
    if (sizeof w.buf - w.len < 2) drain(w);
    std::size_t room = sizeof w.buf - w.len - 1;  // one spare for the CR
    const char* lf = static_cast<const char*>(std::memchr(s, '\n', n < room ? n : room));
    std::size_t k = lf ? std::size_t(lf - s) : (n < room ? n : room);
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
  }
}

void put(Writer& w, const char* s) { put(w, s, std::strlen(s)); }

bool close(Writer& w, bool sync) {
  bool ok = drain(w);
  if (ok && sync && !disk::flush(w.h)) ok = false;
  if (!disk::close(w.h)) ok = false;
  w.h = disk::kNoFile;
  return ok;
}

}  // namespace text
