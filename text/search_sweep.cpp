#include "text/search_sweep.h"

#include <cstring>

#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace {

// The same test byte by byte, by the nibble tables: a position too near the end to look
// at a byte after it passes when the bytes it has do.
uint64_t mask_bytewise(const SearchText& text, const unsigned char* p, size_t at, size_t size) {
  const SearchText::NibbleTables* tables[4] = {&text.firsts, &text.seconds, &text.thirds,
                                               &text.fourths};
  uint64_t mask = 0;
  for (size_t k = 0; k < 64 && at + k < size; ++k) {
    unsigned char classes = 0xFF;
    for (size_t b = 0; b < 4 && at + k + b < size && classes != 0; ++b)
      classes &= tables[b]->classes(p[at + k + b]);
    if (classes != 0) mask |= uint64_t{1} << k;
  }
  return mask;
}

#ifdef __x86_64__
// From position `at` on, 64 positions at a time while 67 bytes from the first can be
// read: the first such chunk with positions that pass, its mask in *mask; else the
// position after the last chunk looked at, *mask zero. Each byte's class of pairs as a
// first byte, the next byte's as a second byte and the two after those by thirds and
// fourths, two table look-ups per nibble.
__attribute__((target("avx2"))) size_t sweep_avx2(const SearchText& t, const unsigned char* p,
                                                  size_t at, size_t size, uint64_t* mask) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const SearchText::NibbleTables* tables[4] = {&t.firsts, &t.seconds, &t.thirds, &t.fourths};
  __m256i low[4], high[4];
  for (int b = 0; b < 4; ++b) {
    low[b] = _mm256_load_si256(reinterpret_cast<const __m256i*>(tables[b]->low));
    high[b] = _mm256_load_si256(reinterpret_cast<const __m256i*>(tables[b]->high));
  }
  for (; at + 67 <= size; at += 64) {
    uint64_t m = 0;
    for (int half = 0; half < 2; ++half) {
      const unsigned char* q = p + at + 32 * half;
      __m256i classes = _mm256_set1_epi8(-1);
      for (int b = 0; b < 4; ++b) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + b));
        classes = _mm256_and_si256(
            classes,
            _mm256_and_si256(
                _mm256_shuffle_epi8(low[b], _mm256_and_si256(v, nibble)),
                _mm256_shuffle_epi8(high[b], _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble))));
      }
      const __m256i none = _mm256_cmpeq_epi8(classes, _mm256_setzero_si256());
      m |= uint64_t{~static_cast<uint32_t>(_mm256_movemask_epi8(none))} << (32 * half);
    }
    if (m != 0) {
      *mask = m;
      return at;
    }
  }
  *mask = 0;
  return at;
}

// The same as sweep_avx2 with 64-byte vectors: a chunk in one step.
__attribute__((target("avx512f,avx512bw"))) size_t sweep_avx512(const SearchText& t,
                                                                const unsigned char* p, size_t at,
                                                                size_t size, uint64_t* mask) {
  const __m512i nibble = _mm512_set1_epi8(0x0F);
  const SearchText::NibbleTables* tables[4] = {&t.firsts, &t.seconds, &t.thirds, &t.fourths};
  __m512i low[4], high[4];
  // Each table's 32 bytes twice (the zeroing form: the plain one warns of an undefined
  // vector it starts from).
  for (int b = 0; b < 4; ++b) {
    low[b] = _mm512_maskz_broadcast_i64x4(
        0xFF, _mm256_load_si256(reinterpret_cast<const __m256i*>(tables[b]->low)));
    high[b] = _mm512_maskz_broadcast_i64x4(
        0xFF, _mm256_load_si256(reinterpret_cast<const __m256i*>(tables[b]->high)));
  }
  for (; at + 67 <= size; at += 64) {
    __m512i classes = _mm512_set1_epi8(-1);
    for (int b = 0; b < 4; ++b) {
      const __m512i v = _mm512_loadu_si512(reinterpret_cast<const __m512i*>(p + at + b));
      classes = _mm512_and_si512(
          classes,
          _mm512_and_si512(
              _mm512_shuffle_epi8(low[b], _mm512_and_si512(v, nibble)),
              _mm512_shuffle_epi8(high[b], _mm512_and_si512(_mm512_srli_epi16(v, 4), nibble))));
    }
    const uint64_t m = _mm512_test_epi8_mask(classes, classes);
    if (m != 0) {
      *mask = m;
      return at;
    }
  }
  *mask = 0;
  return at;
}

// The same test for the last positions of a block, fewer than 67 bytes from `at` on:
// the bytes are copied where the vectors may read past them, and a byte past the end
// passes every table.
__attribute__((target("avx2"))) uint64_t tail_avx2(const SearchText& t, const unsigned char* p,
                                                   size_t at, size_t size) {
  const size_t n = size - at;
  alignas(32) unsigned char bytes[128] = {};
  std::memcpy(bytes, p + at, n);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i index =
      _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                       22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
  const SearchText::NibbleTables* tables[4] = {&t.firsts, &t.seconds, &t.thirds, &t.fourths};
  uint64_t m = 0;
  for (int half = 0; half < 2; ++half) {
    __m256i classes = _mm256_set1_epi8(-1);
    for (int b = 0; b < 4; ++b) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32 * half + b));
      const __m256i low = _mm256_load_si256(reinterpret_cast<const __m256i*>(tables[b]->low));
      const __m256i high = _mm256_load_si256(reinterpret_cast<const __m256i*>(tables[b]->high));
      const __m256i in_class = _mm256_and_si256(
          _mm256_shuffle_epi8(low, _mm256_and_si256(v, nibble)),
          _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble)));
      // Lanes whose byte lies past the end: 32 * half + k + b >= n.
      const __m256i past = _mm256_cmpgt_epi8(
          index, _mm256_set1_epi8(static_cast<char>(static_cast<int>(n) - 1 - b - 32 * half)));
      classes = _mm256_and_si256(classes, _mm256_or_si256(in_class, past));
    }
    const __m256i none = _mm256_cmpeq_epi8(classes, _mm256_setzero_si256());
    m |= uint64_t{~static_cast<uint32_t>(_mm256_movemask_epi8(none))} << (32 * half);
  }
  return n >= 64 ? m : m & ((uint64_t{1} << n) - 1);
}

uint64_t mask_sse2(const SearchText& text, const unsigned char* p) {
  uint64_t mask = 0;
  for (int quarter = 0; quarter < 4; ++quarter) {
    const size_t k0 = 16 * static_cast<size_t>(quarter);
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k0));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k0 + 1));
    __m128i hits = _mm_setzero_si128();
    for (int k = 0; k < text.pair_count; ++k) {
      const SearchText::Pair& pair = text.pairs[k];
      __m128i hit = _mm_cmpeq_epi8(here, _mm_set1_epi8(static_cast<char>(pair.first)));
      if (pair.second_count > 0) {
        __m128i second = _mm_cmpeq_epi8(next, _mm_set1_epi8(static_cast<char>(pair.seconds[0])));
        for (int s = 1; s < pair.second_count; ++s)
          second = _mm_or_si128(
              second, _mm_cmpeq_epi8(next, _mm_set1_epi8(static_cast<char>(pair.seconds[s]))));
        hit = _mm_and_si128(hit, second);
      }
      hits = _mm_or_si128(hits, hit);
    }
    mask |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(hits)) & 0xFFFFu} << k0;
  }
  return mask;
}

const bool HAS_AVX2 = __builtin_cpu_supports("avx2");
const bool HAS_AVX512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#endif

}  // namespace

void SearchSweep::load(size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(block_);
#ifdef __x86_64__
  if (widest_ >= 32 && HAS_AVX2) {
    // Chunks without a position that passes are passed over here, 64 bytes in one step
    // where the processor has 64-byte vectors.
    at = widest_ >= 64 && HAS_AVX512 ? sweep_avx512(text_, p, at, size_, &mask_)
                                     : sweep_avx2(text_, p, at, size_, &mask_);
    chunk_ = at;
    if (mask_ == 0 && at < size_) mask_ = tail_avx2(text_, p, at, size_);
    return;
  }
  if (widest_ >= 16 && at + 65 <= size_) {
    chunk_ = at;
    mask_ = mask_sse2(text_, p + at);
    return;
  }
#endif
  chunk_ = at;
  mask_ = mask_bytewise(text_, p, at, size_);
}
