// The standard output of the batch modes: rows made in place in one large buffer, written
// out with one write call per block of about BLOCK bytes, never per row.
//
// A row is made between begin_row() and end_row(): begin_row gives room for ROW_ROOM
// bytes, the writers below fill it from the front and return where they stopped, and
// end_row takes the row up to that point. Text is Shift-JIS from the log, converted to
// UTF-8 here unless the output is raw, and its control bytes are turned into spaces
// here, so that a log cannot drive the terminal: nothing else converts or blanks it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "text/sjis.h"

inline constexpr uint64_t POWERS_OF_TEN[20] = {1u,
                                               10u,
                                               100u,
                                               1000u,
                                               10000u,
                                               100000u,
                                               1000000u,
                                               10000000u,
                                               100000000u,
                                               1000000000u,
                                               10000000000u,
                                               100000000000u,
                                               1000000000000u,
                                               10000000000000u,
                                               100000000000000u,
                                               1000000000000000u,
                                               10000000000000000u,
                                               100000000000000000u,
                                               1000000000000000000u,
                                               10000000000000000000u};

// Digits of n in decimal (1 for 0): log10 from the bit width (1233 / 4096 is just above
// log10 2), then one comparison. n | 1 counts 0 as 1; as no power of ten above 1 is odd,
// nothing else changes.
inline unsigned decimal_length(uint64_t n) {
  const uint64_t m = n | 1;
  const auto t = static_cast<unsigned>(std::bit_width(m)) * 1233 >> 12;
  return t + 1 - (m < POWERS_OF_TEN[t] ? 1 : 0);
}

// The eight decimal digits of v (below 10^8, with leading zeros) as ASCII bytes, the
// first digit in the lowest byte: stored as they stand, they read as the number.
// Two groups of four digits in 32-bit lanes are split into pairs in 16-bit lanes, then
// into digits in bytes, each division by a multiplication exact in its range
// (x * 10486 >> 20 is x / 100 below 10000, y * 103 >> 10 is y / 10 below 100).
constexpr uint64_t eight_digits(uint32_t v) {
  const uint64_t fours = v / 10000 | uint64_t{v % 10000} << 32;
  const uint64_t hundreds = (fours * 10486 >> 20) & (uint64_t{0x7F} << 32 | 0x7F);
  const uint64_t pairs = hundreds | (fours - 100 * hundreds) << 16;
  const uint64_t tens = (pairs * 103 >> 10) & 0x000F000F000F000Full;
  return (tens | (pairs - 10 * tens) << 8) + 0x3030303030303030ull;
}

// Stores the digits of eight_digits() at o, leaving out the first `drop`: 8 bytes, of
// which the last `drop` are left over.
inline void store_digits(char* o, uint64_t digits, unsigned drop) {
  digits >>= 8 * drop;
  if constexpr (std::endian::native == std::endian::big) digits = __builtin_bswap64(digits);
  std::memcpy(o, &digits, 8);
}

char* write_wide_decimal(char* o, uint64_t n);

// Writes n in decimal at o, which has room for 24 bytes (up to 8 past the digits may be
// overwritten), and returns the end of the digits.
inline char* write_decimal(char* o, uint64_t n) {
  if (n >= 10000000000000000ull) [[unlikely]]
    return write_wide_decimal(o, n);
  if (n < 100000000) {
    const unsigned length = decimal_length(n);
    store_digits(o, eight_digits(static_cast<uint32_t>(n)), 8 - length);
    return o + length;
  }
  // Up to eight digits above the last eight, then the eight.
  const unsigned high_length = decimal_length(n / 100000000);
  store_digits(o, eight_digits(static_cast<uint32_t>(n / 100000000)), 8 - high_length);
  store_digits(o + high_length, eight_digits(static_cast<uint32_t>(n % 100000000)), 0);
  return o + high_length + 8;
}

class BatchOutput {
 public:
  // Room begin_row() gives: a --list row of any title, a display line, a count.
  static constexpr size_t ROW_ROOM = 4096;
  // Text of at most this many bytes fits a row with room to spare.
  static constexpr size_t TEXT_MAX = 1024;
  static constexpr size_t BLOCK = 256 * 1024;

  // Writes to the file descriptor fd (which stays open); text as it stands when raw.
  BatchOutput(int fd, bool raw);
  BatchOutput(const BatchOutput&) = delete;
  BatchOutput& operator=(const BatchOutput&) = delete;

  char* begin_row() {
    if (used_ > BLOCK) write_out();
    return buf_.get() + used_;
  }
  void end_row(char* end) { used_ = static_cast<size_t>(end - buf_.get()); }

  // Writes the Shift-JIS text (at most TEXT_MAX bytes) at o as it goes out.
  char* text(char* o, std::string_view sjis) const {
    if (!raw_) return write_sjis_as_utf8(o, sjis);
    std::memcpy(o, sjis.data(), sjis.size());
    return o + sjis.size();
  }

  // A title as a field of a row (at most TEXT_MAX bytes): its bytes below 20h become
  // spaces, and DEL too unless the output is raw. The text lies in a buffer of which
  // `room` bytes (at least `length`, at most TEXT_MAX) may be read and written; it may be
  // changed there.
  char* field(char* o, char* sjis, size_t length, size_t room) const {
    return field(o, sjis, length, room, raw_, ascii_is_utf8_);
  }
  // The same for an output that is raw or not, on any thread: ascii_is_utf8 tells that
  // a text of ASCII alone goes out as it stands (sjis_ascii_is_utf8()).
  static char* field(char* o, char* sjis, size_t length, size_t room, bool raw,
                     bool ascii_is_utf8) {
    if (raw) {
      blank_controls(o, sjis, length, room, true);
      return o + length;
    }
    if (!blank_controls(sjis, sjis, length, room, false) && ascii_is_utf8) {
      std::memcpy(o, sjis, length);
      return o + length;
    }
    return write_sjis_as_utf8(o, std::string_view(sjis, length));
  }

  // One display line of any length and its LF; without raw, bytes below 20h and DEL
  // become spaces.
  void line(std::string_view sjis);

  // Copies `length` bytes from in to out (the same place or apart), bytes below 20h,
  // and DEL unless keep_del, as spaces. A Shift-JIS trail byte is never such a byte, so
  // no character is split. Up to `room` bytes (at least `length`) may be read from in
  // and written to out, so whole steps of 16 bytes can run past the length. Returns
  // whether any of the `length` bytes is 80h or above.
  static bool blank_controls(char* out, const char* in, size_t length, size_t room, bool keep_del);

  // Bytes that are already what goes out (rows made elsewhere), after the rows before:
  // copied into the buffer, or when there are many of them written as they stand, with
  // what the buffer holds first.
  void bytes(std::string_view out);

  // A write has failed: what comes now is lost.
  bool failed() const { return failed_; }
  // Writes what is left; false when the output did not take everything (errno tells why).
  bool finish();

 private:
  void write_out();
  void write(const char* p, size_t n);
  int fd_;
  bool raw_;
  bool ascii_is_utf8_;  // a text of ASCII alone goes out as it stands
  bool failed_ = false;
  int error_ = 0;
  std::unique_ptr<char[]> buf_;
  size_t used_ = 0;
};
