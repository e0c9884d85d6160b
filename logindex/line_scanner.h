// Walks the lines of a log exactly as reads of at most 510 bytes (TextStream::read_line
// with a 511-byte buffer) would give them, without copying them: each line is looked at
// where it lies in the stream's read buffer.
//
// Contract, piece by piece from the stream's position when the scanner was made:
// - A piece is what one such read returns: at most 510 bytes, ending after the first line
//   end; a longer physical line comes as several pieces. `length` counts the bytes that
//   read would store, a CR LF end as one byte.
// - When a piece ends a line, text[length - 1] is its line end: the LF, or the CR of a
//   CR LF pair (then cr_lf is true; copy_piece gives the LF). Any other CR is a byte of
//   the line.
// - Nothing from the first 1Ah on is seen; a last line without a line end comes whole.
// - `offset` is the raw file offset of the piece's first byte.
// - `text` stays valid until the next call of next(). next() is false at the end of the
//   file or after a read error (the stream's error() tells which).
// Line ends are found by one sweep over each block read (SIMD where the processor has
// it); only the part of a line that crosses the end of a block is moved, by the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "console/text_stream.h"

struct LinePiece {
  const char* text = nullptr;
  size_t length = 0;
  uint64_t offset = 0;
  bool cr_lf = false;
};

// Longest piece: the bytes one read of the log stores.
constexpr size_t PIECE_MAX = 510;

// Writes the piece to out (at least length + 1 bytes) as a read of the log stores it:
// its line end as LF, then a terminating zero.
void copy_piece(const LinePiece& piece, char* out);

// Writes the position of every LF of p[0, n) to ends, in order, and returns their count.
// n is at most TextStream::BUFFER_SIZE; ends has room for n + LINE_FEED_SLACK entries
// (the sweep writes a few past the last one). Runs the widest sweep the processor has.
constexpr size_t LINE_FEED_SLACK = 64;
size_t find_line_feeds(const char* p, size_t n, uint16_t* ends);

class LineScanner {
 public:
  explicit LineScanner(TextStream& log);
  // Leaves the stream's position after the last piece given.
  ~LineScanner() { log_.take(pos_); }
  LineScanner(const LineScanner&) = delete;
  LineScanner& operator=(const LineScanner&) = delete;

  bool next(LinePiece& piece) {
    // The common case: the whole line lies in the block.
    if (next_end_ < end_count_ && give_whole_line(piece)) return true;
    return next_slow(piece);
  }

 private:
  // Gives the line up to the block's next LF when it fits one piece; false otherwise.
  bool give_whole_line(LinePiece& piece) {
    const size_t lf = ends_[next_end_];
    const size_t raw = lf - pos_ + 1;
    const bool cr_lf = raw >= 2 && base_[lf - 1] == '\r';
    const size_t body = raw - 1 - size_t{cr_lf};
    if (body >= PIECE_MAX) return false;
    give(piece, body + 1, raw, cr_lf);
    ++next_end_;
    return true;
  }
  void give(LinePiece& piece, size_t length, size_t raw, bool cr_lf) {
    piece.text = base_ + pos_;
    piece.length = length;
    piece.offset = base_offset_ + pos_;
    piece.cr_lf = cr_lf;
    pos_ += raw;
  }
  bool next_slow(LinePiece& piece);
  // Takes what was given from the stream, reads on and sweeps the new block.
  bool refill();
  void load();

  TextStream& log_;
  std::unique_ptr<uint16_t[]> ends_;  // LF positions in the block
  size_t end_count_ = 0;
  size_t next_end_ = 0;         // first LF at or after pos_
  const char* base_ = nullptr;  // the block: the stream's window when it was swept
  size_t size_ = 0;
  size_t pos_ = 0;  // first byte of the block not yet given
  uint64_t base_offset_ = 0;
};
