#include "logindex/line_scanner.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "logopen/log_state.h"
#include "tests/line_reads.h"
#include "tests/reference_scan.h"
#include "tests/test_support.h"

namespace {

struct Piece {
  uint64_t offset;
  std::string text;
  bool operator==(const Piece&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Piece& p) {
  return os << p.offset << ":" << p.text.size() << " bytes";
}

// The pieces one read_line of 511 bytes after another gives.
std::vector<Piece> pieces_by_read_line(const std::string& path) {
  TextStream log;
  EXPECT_TRUE(log.open(path, StreamMode::Read));
  std::vector<Piece> pieces;
  char buf[512];
  for (;;) {
    const uint64_t offset = log.tell();
    const size_t n = log.read_line(buf, 511);
    if (n == 0) break;
    pieces.push_back({offset, std::string(buf, n)});
  }
  return pieces;
}

// The pieces of the scanner wanting every line, each as a read stores it; the bytes in
// place must be the same but for the CR of a CR LF end, and each piece's line number is
// its place among the pieces.
std::vector<Piece> pieces_by_scanner(const std::string& path, SweepWidth width,
                                     uint64_t* tell_after) {
  TextStream log;
  EXPECT_TRUE(log.open(path, StreamMode::Read));
  std::vector<Piece> pieces;
  {
    LineScanner scanner(log, WantedStarts::EVERY, width);
    LinePiece piece;
    char buf[512];
    size_t bad = 0;  // counted, not asserted one by one: thousands of pieces pass here
    while (scanner.next(piece)) {
      bad += piece.length > PIECE_MAX;
      bad += piece.line_number != pieces.size() + 1;
      bad += piece.zero_free && std::memchr(piece.text, 0, piece.length) != nullptr;
      copy_piece(piece, buf);
      std::string in_place(piece.text, piece.length);
      if (piece.cr_lf) {
        bad += in_place.back() != '\r';
        in_place.back() = '\n';
      }
      bad += in_place != std::string(buf, piece.length);
      pieces.push_back({piece.offset, in_place});
    }
    EXPECT_EQ(bad, 0u) << "pieces too long, misnumbered, or not as copy_piece gives them";
    EXPECT_EQ(scanner.lines_read(), pieces.size());
  }
  *tell_after = log.tell();
  return pieces;
}

void expect_same_pieces(const std::string& bytes, const std::string& what) {
  ScratchDir dir;
  const std::string path = dir.file("log");
  write_bytes(path, bytes);
  const std::vector<Piece> expected = pieces_by_read_line(path);
  for (SweepWidth width : {SweepWidth::WIDEST, SweepWidth::AVX2, SweepWidth::SCALAR}) {
    const std::string how = what + (width == SweepWidth::SCALAR ? ", byte by byte" : "");
    uint64_t tell_after = 0;
    const std::vector<Piece> got = pieces_by_scanner(path, width, &tell_after);
    ASSERT_EQ(got.size(), expected.size()) << how;
    if (got != expected) {
      for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], expected[i]) << how << ", piece " << i;
    }
    // Every byte up to the end (or a 1Ah) is taken.
    const size_t end = bytes.find('\x1A');
    EXPECT_EQ(tell_after, end == std::string::npos ? bytes.size() : end) << how;
  }
}

constexpr size_t BLOCK = TextStream::BUFFER_SIZE;

// Probes that begin `s` bytes before a block end, for every s that puts one of its bytes
// (its line end included) at the end of the block.
const std::string PROBES[] = {
    std::string(100, 'a') + "\r\n",
    std::string(508, 'b') + "\r\n",
    std::string(509, 'c') + "\r\n",  // 510 bytes as read: one piece
    std::string(510, 'd') + "\r\n",  // a piece and a lone line end
    std::string(511, 'e') + "\n",
    std::string(512, 'f') + "\r\n",
    std::string(300, 'g') + "\r" + std::string(300, 'h') + "\r\n",  // a lone CR inside
    std::string(509, 'i') + "\r\r\n",
    "\r\n",
    "\n",
    "\r",
};

// The log with `probe` beginning s bytes before offset `end`.
std::string log_with_probe(const std::string& probe, size_t s, size_t end) {
  std::string log(end - s, 'x');
  // Filler lines of 400 bytes, then one line to reach the offset exactly.
  for (size_t k = 400; k < log.size(); k += 401) log[k] = '\n';
  log.back() = '\n';  // the probe begins a line
  return log + probe + "after\r\n" + std::string(700, 'z') + "\r\nlast";
}

TEST(LineScanner, LinesAcrossTheFirstBlockEndAtEveryOffset) {
  for (const std::string& probe : PROBES) {
    for (size_t s = 1; s <= probe.size() + 1; ++s) {
      expect_same_pieces(log_with_probe(probe, s, BLOCK),
                         "probe of " + std::to_string(probe.size()) + " bytes at " +
                             std::to_string(s) + " before the block end");
    }
  }
}

TEST(LineScanner, LinesAcrossTheFirstReadEnd) {
  // The end of the first read of the file, where the stream moves the rest of a line;
  // the places where the probe's pieces and line end fall.
  for (const std::string& probe : PROBES) {
    for (size_t s : {1u, 2u, 3u, 4u, 100u, 101u, 102u, 103u, 254u, 508u, 509u, 510u, 511u, 512u,
                     513u, 514u, 600u, 601u, 602u}) {
      if (s > probe.size() + 1) continue;
      expect_same_pieces(log_with_probe(probe, s, SCAN_READ_SIZE),
                         "probe of " + std::to_string(probe.size()) + " bytes at " +
                             std::to_string(s) + " before the read end");
    }
  }
}

TEST(LineScanner, EndOfFileCases) {
  const std::string cases[] = {
      "",
      "\n",
      "\r\n",
      "\r",
      "a",
      "a\r",
      "a\r\n",
      "a\n\n",
      std::string(510, 'x'),
      std::string(511, 'x'),
      std::string(1020, 'x'),
      std::string(509, 'x') + "\r",
      std::string(510, 'x') + "\r",
      std::string(BLOCK, 'x'),
      std::string(BLOCK - 1, 'x') + "\r",
      std::string(BLOCK + 600, 'x'),
      std::string(BLOCK - 1, '\n') + "\r\n",
      std::string(SCAN_READ_SIZE - 1, 'x') + "\r",
      std::string(SCAN_READ_SIZE + 600, 'x'),
      std::string(SCAN_READ_SIZE - 1, '\n') + "\r\n",
  };
  for (const std::string& c : cases) expect_same_pieces(c, "file of " + std::to_string(c.size()));
}

TEST(LineScanner, EndMarkerInABlock) {
  for (size_t at : {size_t{0}, size_t{1}, size_t{7}, BLOCK / 2, BLOCK - 1, BLOCK, BLOCK + 1,
                    3 * BLOCK + 17, SCAN_READ_SIZE - 1, SCAN_READ_SIZE, SCAN_READ_SIZE + 1}) {
    std::string log;
    while (log.size() < SCAN_READ_SIZE + 2 * BLOCK) log += "line of text\r\n";
    log.insert(at, "\x1A");
    expect_same_pieces(log, "1Ah at " + std::to_string(at));
    // A CR right before the marker is a lone CR.
    log.insert(at, "\r");
    expect_same_pieces(log, "CR 1Ah at " + std::to_string(at));
  }
}

TEST(LineScanner, GeneratedLogsOfEveryKind) {
  const int kinds[] = {LOG_KZ, LOG_NIFTY, LOG_ABCNET, LOG_AWATALK, LOG_LYRIC};
  unsigned seed = 1;
  for (int kind : kinds) {
    for (bool lf_only : {false, true}) {
      LogShape shape{.kind = kind,
                     .seed = seed++,
                     .bytes = 400000,
                     .lf_only = lf_only,
                     .end_marker = seed % 2 == 0};
      expect_same_pieces(generate_log(shape), "kind " + std::to_string(kind));
    }
  }
}

}  // namespace
