// Walks the lines of a log exactly as reads of at most 510 bytes (TextStream::read_line
// with a 511-byte buffer) would give them, without copying them, and gives only those
// whose deciding byte a scan wants (see logindex/line_start_sweep.h): each line is
// looked at where it lies in the stream's read buffer.
//
// Contract, piece by piece from the stream's position when the scanner was made:
// - A piece is what one such read returns: at most 510 bytes, ending after the first line
//   end; a longer physical line comes as several pieces. `length` counts the bytes that
//   read would store, a CR LF end as one byte. `line_number` counts every piece of the
//   file up to this one, wanted or not, from 1.
// - When a piece ends a line, text[length - 1] is its line end: the LF, or the CR of a
//   CR LF pair (then cr_lf is true; a read stores the LF). Any other CR is a byte of
//   the line.
// - Nothing from the first 1Ah on is seen; a last line without a line end comes whole.
// - `offset` is the raw file offset of the piece's first byte. zero_free is true when
//   no byte of the piece is zero (false says nothing).
// - `text` stays valid until the next call of next(). next() is false at the end of the
//   file or after a read error (the stream's error() tells which); lines_read() then
//   counts every piece of the file.
// From its second read on, the stream reads in blocks of SCAN_READ_SIZE while the scanner
// lives (fewer, cheaper copies from the kernel), unless its reader set a read size of its
// own, and each block of BUFFER_SIZE bytes of it is swept
// once (SIMD where the processor has it), for its line ends, its wanted line starts, a 1Ah and zero
// bytes together; only the part of a line that crosses the end of a read is moved, by
// the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "logindex/line_start_sweep.h"
#include "text/text_stream.h"

struct LinePiece {
  const char* text = nullptr;
  size_t length = 0;
  uint64_t offset = 0;
  uint64_t line_number = 0;
  bool cr_lf = false;
  bool zero_free = false;
};

// Sees the bytes a scanner sweeps, in file order, each byte once: p[0, size) at the raw
// offset `offset`, of which p[0, readable) may be read (readable >= size; the bytes past
// size come again in the next call). Nothing from the first 1Ah on is given.
class SweptBytes {
 public:
  virtual void swept(const char* p, size_t size, size_t readable, uint64_t offset) = 0;

 protected:
  ~SweptBytes() = default;
};

// Longest piece: the bytes one read of the log stores.
constexpr size_t PIECE_MAX = 510;
// The stream's least read size while a scanner reads it.
constexpr size_t SCAN_READ_SIZE = 1024 * 1024;

class LineScanner {
 public:
  // The stream's own 1Ah search is off while the scanner reads: the sweep finds the 1Ah.
  // `bytes`, when given, sees every byte swept, as it is swept.
  LineScanner(TextStream& log, WantedStarts wanted, SweepWidth width = SweepWidth::WIDEST,
              SweptBytes* bytes = nullptr);
  // Leaves the stream's position after the last piece given (after everything once
  // next() was false), its 1Ah search on and its read size as it was.
  ~LineScanner();
  LineScanner(const LineScanner&) = delete;
  LineScanner& operator=(const LineScanner&) = delete;

  bool next(LinePiece& piece) {
    if (next_ < count_) [[likely]] {
      give(piece, pieces_[next_++]);
      return true;
    }
    return next_block(piece);
  }
  uint64_t lines_read() const { return base_line_ + block_lines_; }

 private:
  // A wanted piece of the block: its line counted from the block's first piece.
  struct Piece {
    uint32_t line;
    uint16_t start;
    uint16_t length;  // the bytes a read stores; CR_LF marks a CR LF end
  };
  static constexpr unsigned CR_LF = 0x8000;
  static_assert(PIECE_MAX < CR_LF);
  static size_t length_of(const Piece& p) { return p.length & (CR_LF - 1); }
  static bool cr_lf_of(const Piece& p) { return (p.length & CR_LF) != 0; }

  void give(LinePiece& piece, const Piece& p) const {
    piece.text = base_ + p.start;
    piece.length = length_of(p);
    piece.offset = base_offset_ + p.start;
    piece.line_number = base_line_ + p.line + 1;
    piece.cr_lf = cr_lf_of(p);
    piece.zero_free = !has_zero_;
  }
  bool next_block(LinePiece& piece);
  // Sweeps the stream's window and lists its wanted pieces, up to the end of its last
  // whole piece.
  void load();
  void add(uint32_t line, size_t start, size_t length, bool cr_lf) {
    pieces_[count_++] = Piece{.line = line,
                              .start = static_cast<uint16_t>(start),
                              .length = static_cast<uint16_t>(length | (cr_lf ? CR_LF : 0))};
  }
  // The pieces of the whole line start..end (its LF) after its first, cut by reads;
  // returns how many there are.
  uint32_t add_later_pieces(size_t start, size_t end, uint32_t first_line);
  // Pieces of 510 bytes from `start` on while more bytes than that follow, with no line
  // end among them; returns where the rest begins.
  size_t add_cut_pieces(size_t start);

  TextStream& log_;
  WantedStarts wanted_;
  SweepWidth width_;
  SweptBytes* bytes_;
  size_t old_read_size_;
  std::unique_ptr<LineStart[]> starts_;
  std::unique_ptr<LongLine[]> long_lines_;
  std::unique_ptr<Piece[]> pieces_;
  size_t count_ = 0;
  size_t next_ = 0;
  const char* base_ = nullptr;  // the block: the stream's window when it was swept
  size_t size_ = 0;             // its bytes before any 1Ah
  size_t whole_ = 0;            // its bytes in whole pieces, the ones listed
  bool has_zero_ = false;
  bool at_end_ = false;     // the last piece of the file is listed
  bool swept_all_ = false;  // the block swept reaches the window's end
  uint64_t base_offset_ = 0;
  uint64_t base_line_ = 0;    // pieces before the block
  uint32_t block_lines_ = 0;  // pieces of the block's whole part
};
