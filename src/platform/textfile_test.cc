#include "platform/textfile.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_support.h"

namespace {

using test_support::read_bytes;
using test_support::ScratchFile;
using test_support::write_bytes;

// Reads a file as the program does: the pieces, in order.
std::vector<std::string> pieces_of(const std::string& bytes) {
  const ScratchFile file("in");
  write_bytes(file.c_str(), bytes);
  static text::Reader r;
  EXPECT_TRUE(text::open(r, file.c_str()));
  std::vector<std::string> out;
  std::string_view piece;
  while (text::read_piece(r, &piece) == text::Piece::ok) {
    EXPECT_EQ(piece.data()[piece.size()], '\0');
    out.emplace_back(piece);
  }
  text::close(r);
  return out;
}

TEST(TextReader, CutsTranslatedPieces) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> pieces;
  };
  const std::string a253(253, 'a');
  const std::string a254(254, 'a');
  const std::vector<Case> cases = {
      {"empty file", "", {}},
      {"CR LF becomes LF", "ab\r\ncd\r\n", {"ab\n", "cd\n"}},
      {"LF alone stays", "ab\ncd", {"ab\n", "cd"}},
      {"lone CR is an ordinary byte", "a\rb\r\r\n", {"a\rb\r\n"}},
      {"CR at the end of the file", "ab\r", {"ab\r"}},
      {"a file of one CR", "\r", {"\r"}},
      {"Ctrl-Z and NUL are ordinary bytes", std::string("a\x1a\0b\r\nc", 7),
       {std::string("a\x1a\0b\n", 5), "c"}},
      {"253 bytes and CR LF fit one piece", a253 + "\r\n", {a253 + "\n"}},
      {"254 bytes then the line end alone", a254 + "\r\n", {a254, "\n"}},
      {"300 bytes make two pieces", std::string(300, 'b') + "\n",
       {std::string(254, 'b'), std::string(46, 'b') + "\n"}},
  };
  for (const Case& c : cases) EXPECT_EQ(pieces_of(c.bytes), c.pieces) << c.what;
}

// The pieces of a file are its translated text (each CR LF one LF) cut
// after every LF and after every 254th byte of a line.
std::vector<std::string> model_pieces(const std::string& bytes) {
  std::string translated;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    translated += bytes[i];
  }
  std::vector<std::string> out;
  std::string piece;
  for (char c : translated) {
    piece += c;
    if (c == '\n' || piece.size() == text::kPieceMax) {
      out.push_back(piece);
      piece.clear();
    }
  }
  if (!piece.empty()) out.push_back(piece);
  return out;
}

// Lines of every length around the piece's size, with CR LF, bare LF and
// lone CRs, over several disk reads: the pieces must join up as the model
// cuts them.
TEST(TextReader, CutsAsTheModelOverGeneratedFiles) {
  std::mt19937 rng(7);
  const char* const ends[] = {"\r\n", "\r\n", "\n", "\r\r\n", "\r", ""};
  for (int round = 0; round < 60; ++round) {
    std::string bytes;
    const std::size_t size = round % 5 == 0 ? 50000 : rng() % 4000;
    while (bytes.size() < size) {
      const std::size_t len = rng() % 4 == 0 ? 250 + rng() % 8 : rng() % 60;
      for (std::size_t i = 0; i < len; ++i) bytes += rng() % 40 ? 'a' : '\r';
      bytes += ends[rng() % 6];
    }
    ASSERT_EQ(pieces_of(bytes), model_pieces(bytes)) << "round " << round;
  }
}

// Lines passed over by skip_lines are whole records: reading goes on at
// the next line's first piece, and the records read keep their numbers.
// Lines that start with a blank (to be passed over) or not, of every
// length around the piece's size, with every line end, over several disk
// reads; the reader passes over up to a random count each time.
TEST(TextReader, SkipsWholeLinesThatStartWithTheByte) {
  std::mt19937 rng(11);
  const char* const ends[] = {"\r\n", "\r\n", "\n", "\r\r\n", "\r", ""};
  const ScratchFile file("in");
  static text::Reader r;
  long passed_in_all = 0;
  for (int round = 0; round < 40; ++round) {
    std::string bytes;
    const std::size_t size = round % 4 == 0 ? 150000 : rng() % 5000;
    while (bytes.size() < size) {
      const std::size_t len = rng() % 5 == 0 ? 250 + rng() % 8 : 1 + rng() % 60;
      const char first = rng() % 4 ? ' ' : 'x';
      for (std::size_t i = 0; i < len; ++i) bytes += i == 0 ? first : rng() % 40 ? 'a' : '\r';
      bytes += ends[rng() % 6];
    }
    // The model's records: the first piece of each line.
    std::vector<std::string> lines;
    bool line_start = true;
    for (const std::string& piece : model_pieces(bytes)) {
      if (line_start) lines.push_back(piece);
      line_start = piece.back() == '\n';
    }
    write_bytes(file.c_str(), bytes);
    ASSERT_TRUE(text::open(r, file.c_str()));
    std::string_view piece;
    long record = 0;
    line_start = true;
    while (text::read_piece(r, &piece) == text::Piece::ok) {
      ASSERT_EQ(piece.data()[piece.size()], '\0');
      if (line_start) {
        ASSERT_LT(record, long(lines.size())) << "round " << round;
        ASSERT_EQ(std::string(piece), lines[std::size_t(record)])
            << "round " << round << ", record " << record;
        ++record;
      }
      line_start = piece.back() == '\n';
      if (!line_start) continue;
      const long most = long(rng() % 30);
      const long passed = text::skip_lines(r, ' ', most);
      ASSERT_LE(passed, most);
      for (long k = record; k < record + passed; ++k) ASSERT_EQ(lines[std::size_t(k)][0], ' ');
      record += passed;
      passed_in_all += passed;
      // It stops short only before a line that starts otherwise, or one
      // that may not end in the buffer: longer than a piece, or the last.
      if (passed < most && record < long(lines.size())) {
        const std::string& next = lines[std::size_t(record)];
        EXPECT_TRUE(next[0] != ' ' || next.back() != '\n' || record + 1 == long(lines.size()))
            << "round " << round << ", record " << record;
      }
    }
    EXPECT_EQ(record, long(lines.size())) << "round " << round;
    text::close(r);
  }
  EXPECT_GT(passed_in_all, 5000);
}

TEST(TextReader, CrLfAcrossTheBufferBoundary) {
  // Place a CR LF so that the CR is the last byte of the first disk read.
  const std::size_t chunk = text::Reader::kBlockSize;
  std::string bytes;
  std::vector<std::string> want;
  while (bytes.size() + 200 < chunk - 1) {
    bytes += std::string(199, 'x') + "\n";
    want.push_back(std::string(199, 'x') + "\n");
  }
  const std::size_t fill = chunk - 1 - bytes.size();
  bytes += std::string(fill, 'y') + "\r\nz";
  want.push_back(std::string(fill, 'y') + "\n");
  want.push_back("z");
  EXPECT_EQ(pieces_of(bytes), want);
}

TEST(TextReader, LoneCrAfterAFullBuffer) {
  // The file's last byte, a CR, is the first byte of a new disk read.
  const std::size_t chunk = text::Reader::kBlockSize;
  std::string bytes;
  std::vector<std::string> want;
  while (bytes.size() + 100 <= chunk) {
    bytes += std::string(99, 'x') + "\n";
    want.push_back(std::string(99, 'x') + "\n");
  }
  const std::size_t fill = chunk - bytes.size() - 1;
  bytes += std::string(fill, 'y') + "\n\r";
  want.push_back(std::string(fill, 'y') + "\n");
  want.push_back("\r");
  ASSERT_EQ(bytes.size(), chunk + 1);
  EXPECT_EQ(pieces_of(bytes), want);
}

// The bytes of a file as the host writes it: lines of up to 140 bytes
// with CR LF, now and then a line with a bare LF, one over 254 bytes, or
// one of 127 bytes or more, which leaves 64 bytes without a line feed.
std::string host_like_file(std::mt19937& rng, std::size_t size) {
  std::string bytes;
  while (bytes.size() < size) {
    const unsigned kind = rng() % 200;
    const std::size_t len = kind == 0 ? 250 + rng() % 60 : kind < 4 ? 120 + rng() % 20 : rng() % 90;
    bytes += std::string(len, char('a' + rng() % 26));
    bytes += kind == 199 ? "\n" : "\r\n";
  }
  return bytes;
}

// The counting copy must count and copy exactly as reading piece by piece
// and writing each piece does, over files of every shape: long lines, CR
// LF, lone CRs, and line ends across the disk reads; and over files as
// the host writes them, which it counts by their line feeds, stopped at
// the line limit anywhere.
TEST(TextCopy, CountsAndCopiesAsPieceByPiece) {
  std::mt19937 rng(2026);
  const char alphabet[] = {'a', 'a', 'a', 'a', '\r', '\n', '\0', '\x1a'};
  for (int round = 0; round < 400; ++round) {
    const std::size_t size = round % 10 == 0 ? 40000 + rng() % 90000 : rng() % 3000;
    const int long_lines = round % 3;
    std::string bytes;
    if (round % 4 == 3) {
      bytes = host_like_file(rng, size);
    } else {
      while (bytes.size() < size) {
        if (long_lines && rng() % 50 == 0) bytes += std::string(200 + rng() % 600, 'b');
        // Lines of 253 to 256 bytes: one or two pieces, by their line end.
        if (long_lines && rng() % 50 == 0)
          bytes += std::string(252 + rng() % 4, 'c') + (rng() % 2 ? "\r\n" : "\n");
        bytes += alphabet[rng() % sizeof alphabet];
      }
    }
    const long limit = round % 4 == 0 ? long(rng() % 40)
                       : round % 8 == 3 ? long(rng() % (bytes.size() / 40 + 1))
                                        : 50000;

    const ScratchFile in("copy_in");
    write_bytes(in.c_str(), bytes);
    static text::Reader r;
    static text::Writer w;

    // Piece by piece, as the pass reads.
    const ScratchFile slow("copy_slow");
    ASSERT_TRUE(text::open(r, in.c_str()));
    ASSERT_TRUE(text::open(w, slow.c_str()));
    std::string_view piece;
    long slow_count = 0;
    while (slow_count <= limit && text::read_piece(r, &piece) == text::Piece::ok) {
      ++slow_count;
      text::put(w, piece);
    }
    ASSERT_TRUE(text::close(w, false));
    text::close(r);

    const ScratchFile fast("copy_fast");
    ASSERT_TRUE(text::open(r, in.c_str()));
    ASSERT_TRUE(text::open(w, fast.c_str()));
    const text::CopyCount count = text::copy_counting(r, w, limit);
    ASSERT_TRUE(text::close(w, false));
    text::close(r);

    EXPECT_FALSE(count.read_failed);
    EXPECT_EQ(count.pieces, slow_count) << "round " << round;
    EXPECT_EQ(count.over_limit, slow_count > limit) << "round " << round;
    EXPECT_EQ(read_bytes(fast.c_str()), read_bytes(slow.c_str())) << "round " << round;
  }
}

// Many line ends after a text of either length, so that some CR LF
// crosses the end of a block whichever way the blocks fall.
TEST(TextWriter, WritesEveryLineFeedAsCrLf) {
  for (const std::string odd : {"", "c"}) {
    const ScratchFile file("out");
    static text::Writer w;
    ASSERT_TRUE(text::open(w, file.c_str()));
    text::put(w, "a\nb\r\n");
    text::put(w, std::string("\0\n", 2) + odd);
    text::put(w, std::string(200000, '\n'));
    ASSERT_TRUE(text::close(w, true));
    std::string want = std::string("a\r\nb\r\r\n") + std::string("\0\r\n", 3) + odd;
    for (int i = 0; i < 200000; ++i) want += "\r\n";
    EXPECT_EQ(read_bytes(file.c_str()), want) << "after " << odd.size() << " more bytes";
  }
}

// Opened over a longer file, the writer leaves the new bytes alone in it;
// a file left shorter is written as well. A failed cut is a failure.
TEST(TextWriter, WritesOverAnOldFileAndCutsItAtClose) {
  const ScratchFile file("over");
  static text::Writer w;
  for (const std::size_t old_size : {std::size_t(0), std::size_t(5), std::size_t(300000)}) {
    write_bytes(file.c_str(), std::string(old_size, 'o'));
    ASSERT_TRUE(text::open_over(w, file.c_str()));
    text::put(w, std::string(70000, 'n') + "\n");
    ASSERT_TRUE(text::close(w, false));
    EXPECT_EQ(read_bytes(file.c_str()), std::string(70000, 'n') + "\r\n") << old_size;
  }

  ASSERT_TRUE(text::open_over(w, file.c_str()));
  text::put(w, "x\n");
  disk::fault_arm(2);  // the write of the buffered bytes, then the cut
  EXPECT_FALSE(text::close(w, false));
  disk::fault_arm(0);
}

// Lines composed in place and text put between them, across many
// drains of the buffer, come out in order with CR LF line ends.
TEST(TextWriter, LinesComposedInPlaceJoinThePutText) {
  const ScratchFile file("inplace");
  static text::Writer w;
  ASSERT_TRUE(text::open(w, file.c_str()));
  std::string want;
  for (int i = 0; i < 3000; ++i) {
    const std::string line(std::size_t(1 + i % 97), char('a' + i % 26));
    char* p = text::line_begin(w);
    line.copy(p, line.size());
    text::line_end(w, p + line.size());
    EXPECT_TRUE(w.line_start);
    want += line + "\r\n";
    if (i % 3 == 0) {
      text::put(w, "x\ny");
      EXPECT_FALSE(w.line_start);
      want += "x\r\ny";
    }
  }
  ASSERT_TRUE(text::close(w, false));
  EXPECT_EQ(read_bytes(file.c_str()), want);
}

TEST(TextWriter, ReportsAFailedWriteAtClose) {
  const ScratchFile file("fail");
  static text::Writer w;
  ASSERT_TRUE(text::open(w, file.c_str()));
  text::put(w, "abc\n");
  disk::fault_arm(1);  // the write of the buffered bytes
  EXPECT_FALSE(text::close(w, false));
  disk::fault_arm(0);
}

}  // namespace
