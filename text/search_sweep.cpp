#include "text/search_sweep.h"

#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace {

// The same test byte by byte, by the nibble tables: a position too near the end to look
// at its next byte passes when its own byte does.
uint64_t mask_bytewise(const SearchText& text, const unsigned char* p, size_t at, size_t size) {
  uint64_t mask = 0;
  for (size_t k = 0; k < 64 && at + k < size; ++k) {
    const unsigned char classes = text.firsts.classes(p[at + k]);
    if (classes == 0) continue;
    if (at + k + 1 >= size || (classes & text.seconds.classes(p[at + k + 1])) != 0)
      mask |= uint64_t{1} << k;
  }
  return mask;
}

#ifdef __x86_64__
// The 64 positions from p, of which 65 bytes may be read: each byte's class of pairs as
// a first byte and the next byte's as a second byte, two table look-ups per nibble.
__attribute__((target("avx2"))) uint64_t mask_avx2(const unsigned char* firsts_low,
                                                   const unsigned char* firsts_high,
                                                   const unsigned char* seconds_low,
                                                   const unsigned char* seconds_high,
                                                   const unsigned char* p) {
  const __m256i fl = _mm256_load_si256(reinterpret_cast<const __m256i*>(firsts_low));
  const __m256i fh = _mm256_load_si256(reinterpret_cast<const __m256i*>(firsts_high));
  const __m256i sl = _mm256_load_si256(reinterpret_cast<const __m256i*>(seconds_low));
  const __m256i sh = _mm256_load_si256(reinterpret_cast<const __m256i*>(seconds_high));
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  uint64_t mask = 0;
  for (int half = 0; half < 2; ++half) {
    const unsigned char* q = p + 32 * half;
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 1));
    const __m256i first = _mm256_and_si256(
        _mm256_shuffle_epi8(fl, _mm256_and_si256(here, nibble)),
        _mm256_shuffle_epi8(fh, _mm256_and_si256(_mm256_srli_epi16(here, 4), nibble)));
    const __m256i second = _mm256_and_si256(
        _mm256_shuffle_epi8(sl, _mm256_and_si256(next, nibble)),
        _mm256_shuffle_epi8(sh, _mm256_and_si256(_mm256_srli_epi16(next, 4), nibble)));
    const __m256i none = _mm256_cmpeq_epi8(_mm256_and_si256(first, second), _mm256_setzero_si256());
    mask |= uint64_t{~static_cast<uint32_t>(_mm256_movemask_epi8(none))} << (32 * half);
  }
  return mask;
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
#endif

}  // namespace

void SearchSweep::load(size_t at) {
  chunk_ = at;
  const auto* p = reinterpret_cast<const unsigned char*>(block_);
#ifdef __x86_64__
  if (at + 65 <= size_) {
    mask_ = HAS_AVX2 ? mask_avx2(text_.firsts.low, text_.firsts.high, text_.seconds.low,
                                 text_.seconds.high, p + at)
                     : mask_sse2(text_, p + at);
    return;
  }
#endif
  mask_ = mask_bytewise(text_, p, at, size_);
}
