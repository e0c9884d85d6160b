// The column tests of each kind's title rule (all of it but the zero-byte test), inline
// so that a scan for one kind holds its test in its loop. Positions count bytes from 0;
// `length` counts the line end, and no byte at or past it is looked at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "logopen/log_kind.h"

namespace columns {

inline bool digit(char c) { return c >= '0' && c <= '9'; }
inline bool capital(char c) { return c >= 'A' && c <= 'Z'; }
inline bool digits(const char* p, int n) {
  for (int k = 0; k < n; ++k)
    if (!digit(p[k])) return false;
  return true;
}
inline bool capitals(const char* p, int n) {
  for (int k = 0; k < n; ++k)
    if (!capital(p[k])) return false;
  return true;
}
inline bool kz_title(const char* line, size_t length) { return length >= 212 && line[80] == '~'; }

#ifdef __SSE2__

// The tests of a rule on bytes 0-31 as one comparison of bit masks (bit k for byte k):
// the bytes that must be digits, capitals, or one given byte (`exact`, or `other` where
// `either` allows a second one).
struct Columns {
  uint32_t digits;
  uint32_t capitals;
  uint32_t exact;
  uint32_t either;
  char bytes[33];
  char others[33];
};

inline uint32_t mask_of(__m128i lo, __m128i hi) {
  return static_cast<uint32_t>(_mm_movemask_epi8(lo)) | static_cast<uint32_t>(_mm_movemask_epi8(hi))
                                                            << 16;
}

// The bytes from `low` to `low` + count - 1: moved to 80h on, the lowest signed bytes.
inline __m128i in_range(__m128i v, char low, char count) {
  const __m128i moved = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x80 - low)));
  return _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(-128 + count)));
}

// line holds at least 32 bytes.
inline bool columns_match(const char* line, const Columns& c) {
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 16));
  const uint32_t digit = mask_of(in_range(lo, '0', 10), in_range(hi, '0', 10));
  const uint32_t capital = mask_of(in_range(lo, 'A', 26), in_range(hi, 'A', 26));
  const auto same = [lo, hi](const char* bytes) {
    return mask_of(
        _mm_cmpeq_epi8(lo, _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes))),
        _mm_cmpeq_epi8(hi, _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16))));
  };
  const uint32_t exact = same(c.bytes) | (same(c.others) & c.either);
  return (~digit & c.digits) == 0 && (~capital & c.capitals) == 0 && (~exact & c.exact) == 0;
}

// Digits at 0-4 and 6-10, "/" at 5, spaces at 11, 20 and 21, capitals at 12-14.
inline constexpr Columns NIFTY_NEW{.digits = 0x7DF,
                                   .capitals = 0x7000,
                                   .exact = 0x300820,
                                   .either = 0,
                                   .bytes = "     /     \x20        \x20\x20          ",
                                   .others = {}};
// Digits at 0, 1, 4, 5 and 13-17, "/" at 3, spaces at 7, 8, 18 and 19, capitals at 10-12.
inline constexpr Columns NIFTY_OLD{.digits = 0x3E033,
                                   .capitals = 0x1C00,
                                   .exact = 0xC0188,
                                   .either = 0,
                                   .bytes = "   /   \x20\x20         \x20\x20            ",
                                   .others = {}};
// Digits at 0-4, 7, 8, 10, 11, 13, 14, 16, 17, 19, 20, 22 and 23; spaces at 5, 6, 15 and
// 24; ":" at 18 and 21; "/" or "-" at 9 and 12.
inline constexpr Columns ABCNET{.digits = 0xDB6D9F,
                                .capitals = 0,
                                .exact = 0x1249260,
                                .either = 0x1200,
                                .bytes = "     \x20\x20  /  /  \x20  :  :  \x20       ",
                                .others = "         -  -                   "};

inline bool nifty_new_title(const char* line, size_t length) {
  return length >= 39 && columns_match(line, NIFTY_NEW);
}

inline bool nifty_old_title(const char* line, size_t length) {
  return length >= 39 && columns_match(line, NIFTY_OLD);
}

// At least 34 bytes with a space at byte 34: so at least 35 bytes.
inline bool abcnet_title(const char* line, size_t length) {
  return length >= 35 && columns_match(line, ABCNET) && line[33] == ' ' && line[34] == ' ';
}

#else

inline bool nifty_new_title(const char* line, size_t length) {
  return length >= 39 && digits(line, 5) && line[5] == '/' && digits(line + 6, 5) &&
         line[11] == ' ' && capitals(line + 12, 3) && line[20] == ' ' && line[21] == ' ';
}

inline bool nifty_old_title(const char* line, size_t length) {
  return length >= 39 && digits(line, 2) && line[3] == '/' && digits(line + 4, 2) &&
         line[7] == ' ' && line[8] == ' ' && capitals(line + 10, 3) && digits(line + 13, 5) &&
         line[18] == ' ' && line[19] == ' ';
}

inline bool date_separator(char c) { return c == '/' || c == '-'; }

// At least 34 bytes with a space at byte 34: so at least 35 bytes.
inline bool abcnet_title(const char* line, size_t length) {
  return length >= 35 && digits(line, 5) && line[5] == ' ' && line[6] == ' ' &&
         digits(line + 7, 2) && date_separator(line[9]) && digits(line + 10, 2) &&
         date_separator(line[12]) && digits(line + 13, 2) && line[15] == ' ' &&
         digits(line + 16, 2) && line[18] == ':' && digits(line + 19, 2) && line[21] == ':' &&
         digits(line + 22, 2) && line[24] == ' ' && line[33] == ' ' && line[34] == ' ';
}

#endif

// "Subject: " as the first 9 bytes.
inline bool awatalk_title(const char* line, size_t length) {
  return length >= 9 && std::memcmp(line, "Subject: ", 9) == 0;
}

inline bool lyric_title(const char* line, size_t length) { return length >= 40 && line[0] == '~'; }

}  // namespace columns

// The rule of `kind` (and old_nifty for NIFTY logs) but for its zero-byte test: the same
// answer as title_line_test for every line without a zero byte in its first
// title_zero_free_bytes(kind) bytes.
inline bool title_columns_test(const char* line, size_t length, int kind, int old_nifty) {
  switch (kind) {
    case LOG_KZ: return columns::kz_title(line, length);
    case LOG_NIFTY:
      return old_nifty ? columns::nifty_old_title(line, length)
                       : columns::nifty_new_title(line, length);
    case LOG_ABCNET: return columns::abcnet_title(line, length);
    case LOG_AWATALK: return columns::awatalk_title(line, length);
    case LOG_LYRIC: return columns::lyric_title(line, length);
    default: return false;
  }
}
