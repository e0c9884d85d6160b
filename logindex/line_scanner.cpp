#include "logindex/line_scanner.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TANLOG_X86_SWEEP 1
#endif

static_assert(TextStream::BUFFER_SIZE <= 65536, "block positions are 16-bit");

namespace {

// Byte by byte from `from` on: the bytes past the last whole 64-byte chunk.
size_t find_tail(const char* p, size_t from, size_t n, uint16_t* ends, size_t count) {
  for (size_t k = from; k < n; ++k)
    if (p[k] == '\n') ends[count++] = static_cast<uint16_t>(k);
  return count;
}

#ifdef TANLOG_X86_SWEEP

// The positions of the set bits of one 64-byte chunk's mask. Four are written whatever
// the count (with tzcnt, an empty mask gives 64): a chunk mostly holds one line end or
// two, so the usual chunk costs no branch that depends on the text.
__attribute__((target("bmi,popcnt"))) inline size_t put_bits(uint64_t bits, size_t base,
                                                      uint16_t* ends, size_t count) {
  const auto n = static_cast<size_t>(__builtin_popcountll(bits));
  uint16_t* out = ends + count;
  for (int k = 0; k < 2; ++k) {
    out[k] = static_cast<uint16_t>(base + _tzcnt_u64(bits));
    bits = _blsr_u64(bits);
  }
  for (size_t k = 2; k < n; ++k) {
    out[k] = static_cast<uint16_t>(base + _tzcnt_u64(bits));
    bits = _blsr_u64(bits);
  }
  return count + n;
}

// SSE2 is part of every x86-64 processor; the bit steps are written out for those
// without BMI.
size_t find_sse2(const char* p, size_t n, uint16_t* ends) {
  const __m128i lf = _mm_set1_epi8('\n');
  size_t count = 0;
  size_t k = 0;
  for (; k + 64 <= n; k += 64) {
    uint64_t bits = 0;
    for (unsigned part = 0; part < 4; ++part) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + 16 * part));
      const auto m = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
      bits |= uint64_t{m} << (16 * part);
    }
    while (bits != 0) {
      ends[count++] = static_cast<uint16_t>(k + static_cast<size_t>(__builtin_ctzll(bits)));
      bits &= bits - 1;
    }
  }
  return find_tail(p, k, n, ends, count);
}

__attribute__((target("avx2,bmi,popcnt"))) size_t find_avx2(const char* p, size_t n,
                                                            uint16_t* ends) {
  const __m256i lf = _mm256_set1_epi8('\n');
  size_t count = 0;
  size_t k = 0;
  for (; k + 64 <= n; k += 64) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k + 32));
    const auto m_lo = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, lf)));
    const auto m_hi = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, lf)));
    count = put_bits(uint64_t{m_lo} | uint64_t{m_hi} << 32, k, ends, count);
  }
  return find_tail(p, k, n, ends, count);
}

using Sweep = size_t (*)(const char*, size_t, uint16_t*);

Sweep choose_sweep() {
  __builtin_cpu_init();
  const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                    __builtin_cpu_supports("popcnt");
  return wide ? find_avx2 : find_sse2;
}

#else

// Elsewhere memchr, the C library's own fastest search, finds each LF.
size_t find_memchr(const char* p, size_t n, uint16_t* ends) {
  size_t count = 0;
  const char* end = p + n;
  for (const char* at = p;
       (at = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at))));
       ++at)
    ends[count++] = static_cast<uint16_t>(at - p);
  return count;
}

#endif

}  // namespace

size_t find_line_feeds(const char* p, size_t n, uint16_t* ends) {
#ifdef TANLOG_X86_SWEEP
  static const Sweep sweep = choose_sweep();
  return sweep(p, n, ends);
#else
  return find_memchr(p, n, ends);
#endif
}

void copy_piece(const LinePiece& piece, char* out) {
  std::memcpy(out, piece.text, piece.length);
  if (piece.cr_lf) out[piece.length - 1] = '\n';
  out[piece.length] = '\0';
}

LineScanner::LineScanner(TextStream& log)
    : log_(log), ends_(new uint16_t[TextStream::BUFFER_SIZE + LINE_FEED_SLACK]) {
  load();
}

void LineScanner::load() {
  base_ = log_.window();
  size_ = log_.window_size();
  base_offset_ = log_.tell();
  pos_ = 0;
  next_end_ = 0;
  end_count_ = size_ > 0 ? find_line_feeds(base_, size_, ends_.get()) : 0;
}

bool LineScanner::refill() {
  log_.take(pos_);
  const bool more = log_.read_ahead();
  load();
  return more;
}

bool LineScanner::next_slow(LinePiece& piece) {
  for (;;) {
    if (next_end_ < end_count_) {
      // A line longer than a piece is given a piece at a time.
      if (!give_whole_line(piece)) give(piece, PIECE_MAX, PIECE_MAX, false);
      return true;
    }
    // No line end in the rest of the block. More than PIECE_MAX bytes make a whole piece
    // (its last byte cannot be the CR of a CR LF, as no LF follows it in the block).
    if (size_ - pos_ > PIECE_MAX) {
      give(piece, PIECE_MAX, PIECE_MAX, false);
      return true;
    }
    if (!refill()) {
      // The end of the file: what is left is the last line, without a line end.
      if (size_ == 0) return false;
      give(piece, size_, size_, false);
      return true;
    }
  }
}
