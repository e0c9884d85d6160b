// One pass over a block of a log that finds, together, every line feed, the first 1Ah,
// whether a zero byte occurs, and the line starts a scan wants: those whose byte at a
// fixed place (the first byte, or byte 80 for KZ logs) is one a title line of the kind
// can have there. The pass runs 64 bytes at a time, with AVX-512 or AVX2 where the
// processor has it and byte by byte elsewhere; all give the same result.
//
// Contract of sweep_line_starts(p, n, wanted, width, out):
// - Byte 0 of the block begins a line. The block is cut at its first 1Ah: `size` is n,
//   or the place of that 1Ah (then end_marker is true); no byte from it on counts.
// - out.starts[0, start_count) are the wanted line starts (0 or just after an LF) in
//   order, each with the LFs before it; for every start before last_line_start, `end`
//   is the LF that ends its line (the last one's end is unknown when none follows).
// - out.long_lines[0, long_count) are the lines (LF-ended, in order) of 510 bytes or
//   more before their LF: the ones a read of at most 510 bytes cuts into pieces.
// - line_feeds counts the LFs, last_line_start is the place after the last one (0 for
//   none); has_zero tells whether a zero byte lies in the block's size bytes.
// Room: n + 1 starts and n / 510 + 1 long lines. n is at most 65536.
#pragma once

#include <cstddef>
#include <cstdint>

// The line starts a scan wants, by the byte that decides.
enum class WantedStarts : uint8_t {
  EVERY,    // every line start
  DIGIT,    // first byte 0-9 (NIFTY)
  ABCNET,   // first byte 0-9, 22h or 07h (a title or a board-list marker line)
  SUBJECT,  // first byte "S" (Awa-talk)
  TILDE,    // first byte "~" (lyric data)
  KZ,       // byte 80 "~": a KZ title record
};

// The widest pass the processor has (64-byte vectors, else 32-byte ones), the widest of at
// most 32-byte vectors, or the byte-by-byte one (which any processor runs).
enum class SweepWidth : uint8_t { WIDEST, AVX2, SCALAR };

struct LineStart {
  uint16_t start;         // place in the block
  uint16_t end;           // its LF
  uint16_t feeds_before;  // LFs before start
};

struct LongLine {
  uint16_t start;
  uint16_t end;           // its LF
  uint16_t feeds_before;  // LFs before start
};

struct BlockSweep {
  LineStart* starts;     // the caller's room
  LongLine* long_lines;  // the caller's room
  size_t size = 0;
  bool end_marker = false;
  bool has_zero = false;
  size_t line_feeds = 0;
  size_t last_line_start = 0;
  size_t start_count = 0;
  size_t long_count = 0;
};

void sweep_line_starts(const char* p, size_t n, WantedStarts wanted, SweepWidth width,
                       BlockSweep& out);

// The same test for one line start at place s of a block of n bytes: true when the
// pass would have given s (were it a line start). For KZ the byte 80 past s must lie in
// the block.
inline bool start_is_wanted(const char* p, size_t s, size_t n, WantedStarts wanted) {
  const char c = p[s];
  switch (wanted) {
    case WantedStarts::EVERY: return true;
    case WantedStarts::DIGIT: return c >= '0' && c <= '9';
    case WantedStarts::ABCNET: return (c >= '0' && c <= '9') || c == 0x22 || c == 0x07;
    case WantedStarts::SUBJECT: return c == 'S';
    case WantedStarts::TILDE: return c == '~';
    case WantedStarts::KZ: return s + 80 < n && p[s + 80] == '~';
  }
  return true;
}
