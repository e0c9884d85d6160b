#include "logindex/title_rules.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "text/sjis.h"

namespace {

// A line's length is counted up to its first zero byte. `length` (the bytes read) is
// compared first, so no byte test reads past the line; the zero byte search runs only
// for a line that passed every column test.
inline bool no_zero_in(const char* line, size_t need) {
  return std::memchr(line, 0, need) == nullptr;
}

// Index of the first byte below 20h in p[0, n), n when there is none.
size_t first_control(const char* p, size_t n) {
  size_t k = 0;
#ifdef __SSE2__
  const __m128i top = _mm_set1_epi8(0x1F);
  for (; k + 16 <= n; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    const auto low =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, top), v)));
    if (low != 0) return k + static_cast<size_t>(__builtin_ctz(low));
  }
#endif
  while (k < n && static_cast<unsigned char>(p[k]) >= 0x20) ++k;
  return k;
}

// Copies bytes from src (of which `readable` bytes may be read) until a byte below 20h
// or until `room` bytes are taken; a double-byte character goes whole or not at all.
//
// Read from the start, a first byte takes the byte after it as its second byte. So the
// text ends at the first byte below 20h or at `room` (end), one byte earlier when the
// byte before end begins a character: it does when it ends a run of first bytes of odd
// length, as the first byte of such a run (after a single byte, a second byte or the
// start) begins a character and characters alternate in the run.
// Returns the bytes copied.
size_t copy_text(char* dest, const char* src, size_t room, size_t readable) {
  const size_t end = first_control(src, std::min(room, readable));
  size_t run = 0;
  while (run < end && is_double_byte_first(static_cast<unsigned char>(src[end - 1 - run]))) ++run;
  const size_t k = run % 2 == 1 ? end - 1 : end;
  std::memcpy(dest, src, k);
  dest[k] = '\0';
  return k;
}

// The most bytes of a line any title text needs: the short NIFTY form from byte 22 on.
constexpr size_t TEXT_READ_MAX = 22 + 255;

}  // namespace

bool title_line_test(const char* line, size_t length, int kind, int old_nifty) {
  return title_columns_test(line, length, kind, old_nifty) &&
         no_zero_in(line, title_zero_free_bytes(kind));
}

size_t title_zero_free_bytes(int kind) {
  switch (kind) {
    case LOG_KZ: return 212;
    case LOG_NIFTY: return 39;
    case LOG_ABCNET: return 35;
    case LOG_LYRIC: return 40;
    default: return 0;  // "Subject: " holds no zero byte; no other line passes
  }
}

WantedStarts title_wanted_starts(int kind) {
  switch (kind) {
    case LOG_KZ: return WantedStarts::KZ;
    case LOG_NIFTY: return WantedStarts::DIGIT;
    case LOG_ABCNET: return WantedStarts::ABCNET;
    case LOG_AWATALK: return WantedStarts::SUBJECT;
    case LOG_LYRIC: return WantedStarts::TILDE;
    default: return WantedStarts::EVERY;
  }
}

size_t extract_title_text(const LogRules& rules, const char* line, char* dest, bool short_form) {
  // The line and its terminating zero, and no byte after them.
  const size_t length = strnlen(line, TEXT_READ_MAX);
  return extract_title_text(rules, line, length < TEXT_READ_MAX ? length + 1 : length, dest,
                            short_form);
}

size_t extract_title_text(const LogRules& rules, const char* line, size_t readable, char* dest,
                          bool short_form) {
  constexpr size_t DEST_ROOM = 255;  // g_textBuf holds 256 bytes with the zero
  const auto rest = [readable](size_t from) { return readable > from ? readable - from : 0; };
  switch (rules.kind) {
    case LOG_KZ: {
      // The fixed title field, whatever it holds; a line too short for it gives what is there.
      size_t length = strnlen(line, std::min<size_t>(159, readable));
      size_t take = length > 81 ? length - 81 : 0;
      std::memcpy(dest, line + 81, take);
      dest[take] = '\0';
      return take;
    }
    case LOG_NIFTY:
      if (short_form) {
        size_t start = rules.old_nifty ? 20 : 22;
        if (strnlen(line, std::min(start, readable)) < start) {
          dest[0] = '\0';
          return 0;
        }
        return copy_text(dest, line + start, DEST_ROOM, rest(start));
      }
      return copy_text(dest, line, 79, readable);
    case LOG_LYRIC: {
      // The leading "~" is left out; two spaces stand in front unless the title begins
      // with the star 8199h.
      const bool star = readable >= 3 && line[0] != '\0' &&
                        static_cast<unsigned char>(line[1]) == 0x81 &&
                        static_cast<unsigned char>(line[2]) == 0x99;
      size_t lead = star ? 0 : 2;
      dest[0] = dest[1] = ' ';
      if (readable > 0 && line[0] != '\0')
        return lead + copy_text(dest + lead, line + 1, 78, rest(1));
      return lead + copy_text(dest + lead, line, 78, readable);
    }
    default: return copy_text(dest, line, 79, readable);
  }
}
