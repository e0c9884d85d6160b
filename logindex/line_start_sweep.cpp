#include "logindex/line_start_sweep.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TANLOG_X86_SWEEP 1
#endif

namespace {

// Lines of this many bytes or more before their LF may be cut into pieces.
constexpr size_t LONG_LINE = 510;

// The place of the byte that decides whether a line start is wanted.
constexpr size_t deciding_byte(WantedStarts w) { return w == WantedStarts::KZ ? 80 : 0; }

// Bit k of each mask stands for byte k of a 64-byte chunk.
struct ChunkMasks {
  uint64_t feeds;    // LF
  uint64_t wanted;   // the deciding byte of a line starting here is a wanted one
  uint64_t special;  // 1Ah or zero; 0 when the chunk holds neither
  uint64_t markers;  // 1Ah (valid when special is not 0)
};

// Trailing zero bits, 64 for none (tzcnt where the processor has it).
inline unsigned trailing_zeros(uint64_t x) {
  return x == 0 ? 64 : static_cast<unsigned>(__builtin_ctzll(x));
}

// A line of LONG_LINE bytes or more before its LF holds at least this many whole
// chunks without an LF; fewer in a row rule long lines out.
constexpr unsigned LONG_RUN = 6;

// What the pass carries from chunk to chunk, and what it gives.
struct SweepState {
  BlockSweep& out;
  LineStart* starts;
  size_t count = 0;
  size_t scratch;            // a slot of the room no start uses
  size_t pending;            // the start whose LF is still to come, or scratch
  uint64_t start_carry = 1;  // byte 0 of the next chunk begins a line
  size_t feeds = 0;
  unsigned lf_free_run = 0;  // chunks in a row without an LF
  bool maybe_long = false;
};

// The bit steps for one chunk at place k: the starts it holds and the LF that ends the
// start before them. No step depends on the text but the loop over the wanted starts.
inline void take_chunk(SweepState& s, size_t k, uint64_t feeds, uint64_t wanted) {
  const uint64_t starts = (feeds << 1) | s.start_carry;
  s.start_carry = feeds >> 63;
  // Without an LF here the slot gets a wrong end, put right by the chunk with the LF.
  s.starts[s.pending].end = static_cast<uint16_t>(k + trailing_zeros(feeds));
  s.pending = feeds != 0 ? s.scratch : s.pending;
  s.lf_free_run = feeds != 0 ? 0 : s.lf_free_run + 1;
  s.maybe_long |= s.lf_free_run >= LONG_RUN;
  for (uint64_t c = starts & wanted; c != 0; c &= c - 1) {
    const auto bit = static_cast<unsigned>(__builtin_ctzll(c));
    const uint64_t after = feeds >> bit;  // LFs at the start or after it
    const uint64_t before = feeds & ((uint64_t{1} << bit) - 1);
    const size_t i = s.count++;
    s.starts[i] = LineStart{.start = static_cast<uint16_t>(k + bit),
                            .end = static_cast<uint16_t>(k + bit + trailing_zeros(after)),
                            .feeds_before = static_cast<uint16_t>(
                                s.feeds + static_cast<size_t>(__builtin_popcountll(before)))};
    s.pending = after != 0 ? s.pending : i;
  }
  s.feeds += static_cast<size_t>(__builtin_popcountll(feeds));
}

// The lines of [0, end) that reach LONG_LINE bytes before their LF, found LF by LF.
void find_long_lines(const char* p, size_t end, BlockSweep& out) {
  size_t line_start = 0;
  size_t feeds = 0;
  for (const char* at = p;
       (at = static_cast<const char*>(std::memchr(at, '\n', end - static_cast<size_t>(at - p))));
       ++at, ++feeds) {
    const auto lf = static_cast<size_t>(at - p);
    if (lf - line_start >= LONG_LINE)
      out.long_lines[out.long_count++] = LongLine{.start = static_cast<uint16_t>(line_start),
                                                  .end = static_cast<uint16_t>(lf),
                                                  .feeds_before = static_cast<uint16_t>(feeds)};
    line_start = lf + 1;
  }
}

// A chunk that holds a 1Ah or a zero byte: a 1Ah cuts the block there (true), a zero
// byte before it is noted.
inline bool take_special(SweepState& s, size_t k, ChunkMasks& m) {
  if (m.markers != 0) {
    const auto at = static_cast<unsigned>(__builtin_ctzll(m.markers));
    const uint64_t keep = at == 0 ? 0 : ~uint64_t{0} >> (64 - at);
    m.feeds &= keep;
    m.wanted &= keep;
    if ((m.special & keep) != 0) s.out.has_zero = true;
    s.out.size = k + at;
    s.out.end_marker = true;
    return true;
  }
  s.out.has_zero = true;
  return false;
}

// The bytes a full chunk's masks need: the chunk and, for KZ, 80 more.
template <WantedStarts W>
constexpr size_t chunk_reach() {
  return 64 + deciding_byte(W);
}

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__

// Eight bytes at a time in a 64-bit word (byte i in bits 8i to 8i + 7): each test sets
// the top bit of the bytes that pass it, with no carry from byte to byte.
constexpr uint64_t ONES = 0x0101010101010101;
constexpr uint64_t TOPS = 0x8080808080808080;
constexpr uint64_t LOWS = 0x7F7F7F7F7F7F7F7F;

inline uint64_t zero_bytes(uint64_t x) { return ~(((x & LOWS) + LOWS) | x) & TOPS; }
inline uint64_t bytes_equal(uint64_t w, char c) {
  return zero_bytes(w ^ (ONES * static_cast<unsigned char>(c)));
}
inline uint64_t digit_bytes(uint64_t w) {
  const uint64_t low = w & LOWS;
  return ((low + ONES * 0x50) & ~(low + ONES * 0x46) & ~w) & TOPS;  // 30h <= byte < 3Ah
}
// The top bits of the eight bytes as eight bits.
inline uint64_t bits_of_tops(uint64_t tops) { return ((tops >> 7) * 0x0102040810204080) >> 56; }

inline uint64_t word_at(const char* q) {
  uint64_t w;
  std::memcpy(&w, q, 8);
  return w;
}

template <WantedStarts W>
uint64_t wanted_tops(const char* q) {
  const uint64_t w = word_at(q + deciding_byte(W));
  switch (W) {
    case WantedStarts::EVERY: return TOPS;
    case WantedStarts::DIGIT: return digit_bytes(w);
    case WantedStarts::ABCNET: return digit_bytes(w) | bytes_equal(w, 0x22) | bytes_equal(w, 0x07);
    case WantedStarts::SUBJECT: return bytes_equal(w, 'S');
    case WantedStarts::TILDE:
    case WantedStarts::KZ: return bytes_equal(w, '~');
  }
  return 0;
}

// Without vectors: the masks of the 64 bytes at q (with chunk_reach bytes readable).
template <WantedStarts W>
ChunkMasks scalar_masks(const char* q) {
  ChunkMasks m{};
  for (unsigned i = 0; i < 8; ++i) {
    const uint64_t w = word_at(q + 8 * i);
    m.feeds |= bits_of_tops(bytes_equal(w, '\n')) << (8 * i);
    const uint64_t markers = bytes_equal(w, 0x1A);
    m.markers |= bits_of_tops(markers) << (8 * i);
    m.special |= bits_of_tops(markers | zero_bytes(w)) << (8 * i);
    m.wanted |= bits_of_tops(wanted_tops<W>(q + 8 * i)) << (8 * i);
  }
  return m;
}

#else

// Byte by byte: the masks of the 64 bytes at q (with chunk_reach bytes readable).
template <WantedStarts W>
ChunkMasks scalar_masks(const char* q) {
  ChunkMasks m{};
  for (size_t i = 0; i < 64; ++i) {
    const char c = q[i];
    const uint64_t bit = uint64_t{1} << i;
    if (c == '\n') m.feeds |= bit;
    if (c == 0x1A) m.markers |= bit;
    if (c == 0x1A || c == 0) m.special |= bit;
    if (start_is_wanted(q, i, chunk_reach<W>(), W)) m.wanted |= bit;
  }
  return m;
}

#endif

#ifdef TANLOG_X86_SWEEP

#define TANLOG_AVX2 __attribute__((target("avx2,bmi,bmi2,lzcnt,popcnt")))

TANLOG_AVX2 inline uint64_t bits_of(__m256i lo, __m256i hi) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(lo)) |
         uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(hi))} << 32;
}

// 30h-39h moved to 80h-89h, the lowest signed bytes: one compare finds them.
TANLOG_AVX2 inline __m256i digit_bytes(__m256i v) {
  const __m256i moved = _mm256_add_epi8(v, _mm256_set1_epi8(0x80 - '0'));
  return _mm256_cmpgt_epi8(_mm256_set1_epi8(-128 + 10), moved);
}

template <WantedStarts W>
TANLOG_AVX2 inline __m256i wanted_bytes(const char* q) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + deciding_byte(W)));
  switch (W) {
    case WantedStarts::EVERY: return _mm256_set1_epi8(-1);
    case WantedStarts::DIGIT: return digit_bytes(v);
    case WantedStarts::ABCNET:
      return _mm256_or_si256(digit_bytes(v),
                             _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(0x22)),
                                             _mm256_cmpeq_epi8(v, _mm256_set1_epi8(0x07))));
    case WantedStarts::SUBJECT: return _mm256_cmpeq_epi8(v, _mm256_set1_epi8('S'));
    case WantedStarts::TILDE:
    case WantedStarts::KZ: return _mm256_cmpeq_epi8(v, _mm256_set1_epi8('~'));
  }
  return v;
}

template <WantedStarts W>
TANLOG_AVX2 ChunkMasks avx2_masks(const char* q) {
  const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
  const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32));
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i sub = _mm256_set1_epi8(0x1A);
  const __m256i zero = _mm256_setzero_si256();
  ChunkMasks m;
  m.feeds = bits_of(_mm256_cmpeq_epi8(lo, lf), _mm256_cmpeq_epi8(hi, lf));
  m.wanted = bits_of(wanted_bytes<W>(q), wanted_bytes<W>(q + 32));
  const __m256i sub_lo = _mm256_cmpeq_epi8(lo, sub);
  const __m256i sub_hi = _mm256_cmpeq_epi8(hi, sub);
  // A zero in either half is a zero of their smaller bytes.
  const __m256i any = _mm256_or_si256(_mm256_or_si256(sub_lo, sub_hi),
                                      _mm256_cmpeq_epi8(_mm256_min_epu8(lo, hi), zero));
  m.special = 0;
  m.markers = 0;
  if (!_mm256_testz_si256(any, any)) [[unlikely]] {
    m.markers = bits_of(sub_lo, sub_hi);
    m.special = m.markers | bits_of(_mm256_cmpeq_epi8(lo, zero), _mm256_cmpeq_epi8(hi, zero));
  }
  return m;
}

TANLOG_AVX2 inline size_t sum_of_bytes(__m256i v) {
  const __m256i sums = _mm256_sad_epu8(v, _mm256_setzero_si256());
  const __m128i both =
      _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
  return static_cast<size_t>(_mm_cvtsi128_si64(both)) +
         static_cast<size_t>(_mm_extract_epi64(both, 1));
}

// The whole chunks from k on (k at least 64: each line start is found from the byte
// before it). A chunk without a wanted start, a 1Ah or a zero needs no bit steps: its LFs
// are counted in byte lanes, its only other work is the LF that ends a pending start and
// the count of chunks without an LF. Returns the place after the last chunk taken; true
// in *cut when a 1Ah ended the block.
template <WantedStarts W>
TANLOG_AVX2 size_t take_whole_chunks(SweepState& s, const char* p, size_t n, size_t k, bool* cut) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i sub = _mm256_set1_epi8(0x1A);
  const __m256i zero = _mm256_setzero_si256();
  __m256i lanes = zero;  // LFs per byte lane, at most 2 a chunk
  unsigned in_lanes = 0;
  *cut = false;
  for (; k + chunk_reach<W>() <= n; k += 64) {
    const char* q = p + k;
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32));
    const __m256i before_lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q - 1));
    const __m256i before_hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 31));
    const __m256i wanted_lo = wanted_bytes<W>(q);
    const __m256i wanted_hi = wanted_bytes<W>(q + 32);
    const __m256i starts =
        _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(before_lo, lf), wanted_lo),
                        _mm256_and_si256(_mm256_cmpeq_epi8(before_hi, lf), wanted_hi));
    const __m256i sub_lo = _mm256_cmpeq_epi8(lo, sub);
    const __m256i sub_hi = _mm256_cmpeq_epi8(hi, sub);
    const __m256i special = _mm256_or_si256(_mm256_or_si256(sub_lo, sub_hi),
                                            _mm256_cmpeq_epi8(_mm256_min_epu8(lo, hi), zero));
    const __m256i lf_lo = _mm256_cmpeq_epi8(lo, lf);
    const __m256i lf_hi = _mm256_cmpeq_epi8(hi, lf);
    const __m256i either = _mm256_or_si256(starts, special);
    if (!_mm256_testz_si256(either, either)) {
      // The bit steps, from the exact count of the LFs before the chunk.
      s.feeds += sum_of_bytes(lanes);
      lanes = zero;
      in_lanes = 0;
      ChunkMasks m;
      m.feeds = bits_of(lf_lo, lf_hi);
      m.wanted = bits_of(wanted_lo, wanted_hi);
      m.markers = bits_of(sub_lo, sub_hi);
      m.special = m.markers | bits_of(_mm256_cmpeq_epi8(lo, zero), _mm256_cmpeq_epi8(hi, zero));
      s.start_carry = q[-1] == '\n';
      if (m.special != 0 && take_special(s, k, m)) {
        take_chunk(s, k, m.feeds, m.wanted);
        *cut = true;
        return k + 64;
      }
      take_chunk(s, k, m.feeds, m.wanted);
      continue;
    }
    const __m256i feeds = _mm256_or_si256(lf_lo, lf_hi);
    if (_mm256_testz_si256(feeds, feeds)) {
      s.maybe_long |= ++s.lf_free_run >= LONG_RUN;
    } else {
      s.lf_free_run = 0;
      if (s.pending != s.scratch) {
        s.starts[s.pending].end = static_cast<uint16_t>(k + trailing_zeros(bits_of(lf_lo, lf_hi)));
        s.pending = s.scratch;
      }
    }
    lanes = _mm256_sub_epi8(_mm256_sub_epi8(lanes, lf_lo), lf_hi);
    if (++in_lanes == 127) {
      s.feeds += sum_of_bytes(lanes);
      lanes = zero;
      in_lanes = 0;
    }
  }
  s.feeds += sum_of_bytes(lanes);
  return k;
}

#define TANLOG_AVX512 __attribute__((target("avx512f,avx512bw,avx2,bmi,bmi2,lzcnt,popcnt")))

// The bytes of the 64 at q whose value would make a line starting there wanted, as bits.
template <WantedStarts W>
TANLOG_AVX512 inline uint64_t wanted_bits(const char* q) {
  const __m512i v = _mm512_loadu_si512(q + deciding_byte(W));
  switch (W) {
    case WantedStarts::EVERY: return ~uint64_t{0};
    case WantedStarts::DIGIT:
      return _mm512_cmplt_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8('0')),
                                    _mm512_set1_epi8(10));
    case WantedStarts::ABCNET:
      return _mm512_cmplt_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8('0')),
                                    _mm512_set1_epi8(10)) |
             _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(0x22)) |
             _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(0x07));
    case WantedStarts::SUBJECT: return _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('S'));
    case WantedStarts::TILDE:
    case WantedStarts::KZ: return _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('~'));
  }
  return 0;
}

// The same walk as take_whole_chunks with 64-byte vectors, whose compares give the bit
// masks at once: a chunk's line starts come from its own LFs and the last byte of the
// chunk before, and its LFs are counted from their mask.
template <WantedStarts W>
TANLOG_AVX512 size_t take_whole_chunks_512(SweepState& s, const char* p, size_t n, size_t k,
                                           bool* cut) {
  const __m512i lf = _mm512_set1_epi8('\n');
  const __m512i sub = _mm512_set1_epi8(0x1A);
  uint64_t carry = p[k - 1] == '\n';  // byte 0 of the chunk begins a line
  *cut = false;
  for (; k + chunk_reach<W>() <= n; k += 64) {
    const char* q = p + k;
    const __m512i v = _mm512_loadu_si512(q);
    const uint64_t feeds = _mm512_cmpeq_epi8_mask(v, lf);
    const uint64_t markers = _mm512_cmpeq_epi8_mask(v, sub);
    const uint64_t special = markers | _mm512_testn_epi8_mask(v, v);
    const uint64_t wanted = wanted_bits<W>(q);
    if ((((feeds << 1) | carry) & wanted) != 0 || special != 0) {
      ChunkMasks m{.feeds = feeds, .wanted = wanted, .special = special, .markers = markers};
      s.start_carry = carry;
      if (m.special != 0 && take_special(s, k, m)) {
        take_chunk(s, k, m.feeds, m.wanted);
        *cut = true;
        return k + 64;
      }
      take_chunk(s, k, m.feeds, m.wanted);
      carry = feeds >> 63;
      continue;
    }
    carry = feeds >> 63;
    s.feeds += static_cast<size_t>(__builtin_popcountll(feeds));
    if (feeds == 0) {
      s.maybe_long |= ++s.lf_free_run >= LONG_RUN;
    } else {
      s.lf_free_run = 0;
      if (s.pending != s.scratch) {
        s.starts[s.pending].end = static_cast<uint16_t>(k + trailing_zeros(feeds));
        s.pending = s.scratch;
      }
    }
  }
  return k;
}

#endif

// Padding for the last bytes of a block: no LF, no 1Ah, no zero and no deciding byte.
constexpr char PAD = ' ';

// The passes: byte by byte (in 64-bit words), with 32-byte and with 64-byte vectors.
enum class Pass { SCALAR, AVX2, AVX512 };

template <WantedStarts W, Pass P>
inline ChunkMasks chunk_masks(const char* q) {
#ifdef TANLOG_X86_SWEEP
  if constexpr (P != Pass::SCALAR) return avx2_masks<W>(q);
#endif
  return scalar_masks<W>(q);
}

// Runs the chunk masks over the block: whole chunks in place while the chunk's reach
// lies in the block, the rest from a padded copy.
template <WantedStarts W, Pass P>
inline void sweep_with(const char* p, size_t n, BlockSweep& out) {
  out.size = n;
  out.end_marker = false;
  out.has_zero = false;
  out.start_count = 0;
  out.long_count = 0;
  SweepState s{.out = out, .starts = out.starts, .scratch = n, .pending = n};
  size_t k = 0;
  for (; k + chunk_reach<W>() <= n; k += 64) {
#ifdef TANLOG_X86_SWEEP
    if constexpr (P != Pass::SCALAR) {
      if (k > 0) {
        bool cut = false;
        if constexpr (P == Pass::AVX512)
          k = take_whole_chunks_512<W>(s, p, n, k, &cut);
        else
          k = take_whole_chunks<W>(s, p, n, k, &cut);
        if (cut) goto done;
        break;
      }
    }
#endif
    ChunkMasks m = chunk_masks<W, P>(p + k);
    if (m.special != 0 && take_special(s, k, m)) {
      take_chunk(s, k, m.feeds, m.wanted);
      goto done;
    }
    take_chunk(s, k, m.feeds, m.wanted);
  }
  if (k < n) {
    s.start_carry = k == 0 || p[k - 1] == '\n';
    // Fewer than chunk_reach bytes are left: up to three chunks and their reach.
    char tail[2 * chunk_reach<W>() + 64];
    std::memset(tail, PAD, sizeof tail);
    std::memcpy(tail, p + k, n - k);
    for (size_t t = 0; k < n; k += 64, t += 64) {
      const size_t valid = n - k < 64 ? n - k : 64;
      ChunkMasks m = chunk_masks<W, P>(tail + t);
      // The padding is no LF, 1Ah or zero, but a line start there may be "wanted".
      m.wanted &= valid == 64 ? ~uint64_t{0} : (uint64_t{1} << valid) - 1;
      if (m.special != 0 && take_special(s, k, m)) {
        take_chunk(s, k, m.feeds, m.wanted);
        goto done;
      }
      take_chunk(s, k, m.feeds, m.wanted);
    }
  }
done:
  out.start_count = s.count;
  out.line_feeds = s.feeds;
  const void* last = out.size > 0 ? memrchr(p, '\n', out.size) : nullptr;
  out.last_line_start = last ? static_cast<size_t>(static_cast<const char*>(last) - p) + 1 : 0;
  if (s.maybe_long) find_long_lines(p, out.last_line_start, out);
}

// Each pass has every step inlined into it (flatten), built for its own processor.
template <WantedStarts W>
[[gnu::flatten]] void sweep_scalar(const char* p, size_t n, BlockSweep& out) {
  sweep_with<W, Pass::SCALAR>(p, n, out);
}

#ifdef TANLOG_X86_SWEEP
template <WantedStarts W>
[[gnu::flatten]] TANLOG_AVX2 void sweep_avx2(const char* p, size_t n, BlockSweep& out) {
  sweep_with<W, Pass::AVX2>(p, n, out);
}

template <WantedStarts W>
[[gnu::flatten]] TANLOG_AVX512 void sweep_avx512(const char* p, size_t n, BlockSweep& out) {
  sweep_with<W, Pass::AVX512>(p, n, out);
}
#endif

#ifdef TANLOG_X86_SWEEP
bool has_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}

bool has_avx512() {
  __builtin_cpu_init();
  return has_avx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
}

#endif

using Sweep = void (*)(const char*, size_t, BlockSweep&);

template <WantedStarts W>
Sweep choose(SweepWidth width) {
#ifdef TANLOG_X86_SWEEP
  static const bool avx2 = has_avx2();
  static const bool avx512 = has_avx512();
  if (width == SweepWidth::WIDEST && avx512) return sweep_avx512<W>;
  if (width != SweepWidth::SCALAR && avx2) return sweep_avx2<W>;
#else
  (void)width;
#endif
  return sweep_scalar<W>;
}

}  // namespace

void sweep_line_starts(const char* p, size_t n, WantedStarts wanted, SweepWidth width,
                       BlockSweep& out) {
  Sweep sweep = nullptr;
  switch (wanted) {
    case WantedStarts::EVERY: sweep = choose<WantedStarts::EVERY>(width); break;
    case WantedStarts::DIGIT: sweep = choose<WantedStarts::DIGIT>(width); break;
    case WantedStarts::ABCNET: sweep = choose<WantedStarts::ABCNET>(width); break;
    case WantedStarts::SUBJECT: sweep = choose<WantedStarts::SUBJECT>(width); break;
    case WantedStarts::TILDE: sweep = choose<WantedStarts::TILDE>(width); break;
    case WantedStarts::KZ: sweep = choose<WantedStarts::KZ>(width); break;
  }
  sweep(p, n, out);
}
