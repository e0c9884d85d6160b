/*
 * Gathers output in buf_ and passes it to the descriptor in order. line() blanks control bytes in
 * a copy and makes rows of it, while bytes() puts finished data behind the rows. Everything leaves
 * through write(), which keeps the first error and drops what follows. Destruction writes nothing,
 * so finish() must come last.
 */
#include "shell/batch_output.h"

#include <algorithm>
#include <cerrno>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "text/write_whole.h"

char* write_wide_decimal(char* o, uint64_t n) {
  // The digits above the last eight first, then the eight.
  o = write_decimal(o, n / 100000000);
  // Leading zeros must stay here: 18446744073709551615 is 184467440737 followed by 09551615.
  store_digits(o, eight_digits(static_cast<uint32_t>(n % 100000000)), 0);
  return o + 8;
}

BatchOutput::BatchOutput(int fd, bool raw)
    : fd_(fd),
      raw_(raw),
      ascii_is_utf8_(!raw && sjis_ascii_is_utf8()),
      buf_(new char[BLOCK + ROW_ROOM]) {}

void BatchOutput::line(std::string_view sjis) {
  if (sjis.size() > TEXT_MAX) {
    // Blanked and converted whole, then taken a row's room at a time.
    std::string blanked(sjis);
    if (!raw_)
      blank_controls(blanked.data(), blanked.data(), blanked.size(), blanked.size(), false);
    const std::string whole = raw_ ? blanked : sjis_to_utf8(blanked);
    // A piece may end inside a UTF-8 character, since the next one follows it directly in the
    // buffer.
    for (size_t k = 0; k < whole.size(); k += ROW_ROOM) {
      const size_t n = std::min(ROW_ROOM, whole.size() - k);
      char* o = begin_row();
      std::memcpy(o, whole.data() + k, n);
      end_row(o + n);
    }
    // Left empty, so that the code below adds only the LF.
    sjis = std::string_view();
  }
  char copy[TEXT_MAX];
  if (!sjis.empty()) std::memcpy(copy, sjis.data(), sjis.size());
  if (!raw_) blank_controls(copy, copy, sjis.size(), sizeof copy, false);
  char* o = text(begin_row(), std::string_view(copy, sjis.size()));
  *o++ = '\n';
  end_row(o);
}

bool BatchOutput::blank_controls(char* out, const char* in, size_t length, size_t room,
                                 bool keep_del) {
  // A kept DEL is compared with the space, which becomes itself.
  const auto del = static_cast<unsigned char>(keep_del ? ' ' : 0x7F);
  bool high = false;
  size_t k = 0;
#ifdef __SSE2__
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i below = _mm_set1_epi8(0x1F);
  const __m128i del16 = _mm_set1_epi8(static_cast<char>(del));
  unsigned high_bits = 0;
  for (; k < length && k + 16 <= room; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
    // SSE2 has no unsigned less-than for bytes; a byte that equals its minimum with 1Fh is at most
    // 1Fh.
    const __m128i control =
        _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, below), v), _mm_cmpeq_epi8(v, del16));
    const __m128i blanked =
        _mm_or_si128(_mm_and_si128(control, space), _mm_andnot_si128(control, v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), blanked);
    // Only the bytes of the text count, not those of a step past its end.
    const auto bits = static_cast<unsigned>(_mm_movemask_epi8(v));
    // With 5 bytes left the mask is 1Fh, which keeps the lowest five bits.
    high_bits |= length - k >= 16 ? bits : bits & ((1u << (length - k)) - 1);
  }
  high = high_bits != 0;
#endif
  for (; k < length; ++k) {
    const auto c = static_cast<unsigned char>(in[k]);
    high = high || c >= 0x80;
    out[k] = c < 0x20 || c == del ? ' ' : static_cast<char>(c);
  }
  return high;
}

bool BatchOutput::finish() {
  write_out();
  // errno may have changed since the write that failed, so its saved error is put back.
  if (failed_) errno = error_;
  return !failed_;
}

void BatchOutput::bytes(std::string_view out) {
  if (used_ + out.size() <= BLOCK + ROW_ROOM) {
    std::memcpy(buf_.get() + used_, out.data(), out.size());
    used_ += out.size();
    if (used_ > BLOCK) write_out();
    return;
  }
  // The older rows must go out first, whichever way these bytes take.
  write_out();
  if (out.size() < BLOCK) {
    std::memcpy(buf_.get(), out.data(), out.size());
    used_ = out.size();
    return;
  }
  write(out.data(), out.size());
}

void BatchOutput::write_out() {
  const size_t n = used_;
  // Reset even if the write fails, so that later rows still have room and are simply dropped.
  used_ = 0;
  write(buf_.get(), n);
}

void BatchOutput::write(const char* p, size_t n) {
  if (failed_ || n == 0) return;
  if (const int e = write_whole(fd_, p, n)) {
    failed_ = true;
    error_ = e;
  }
}
