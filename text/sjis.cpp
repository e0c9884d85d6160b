#include "text/sjis.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

void convert_case(char* s, bool upper) {
  for (unsigned char* p = reinterpret_cast<unsigned char*>(s); *p; ++p) {
    if (is_sjis_lead(*p)) {
      if (p[1] == '\0') return;
      ++p;
    } else if (upper && *p >= 'a' && *p <= 'z') {
      *p = static_cast<unsigned char>(*p - 'a' + 'A');
    } else if (!upper && *p >= 'A' && *p <= 'Z') {
      *p = static_cast<unsigned char>(*p - 'A' + 'a');
    }
  }
}

void convert_case(std::string& s, bool upper) {
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (is_sjis_lead(c)) {
      ++i;
    } else if (upper && c >= 'a' && c <= 'z') {
      s[i] = static_cast<char>(c - 'a' + 'A');
    } else if (!upper && c >= 'A' && c <= 'Z') {
      s[i] = static_cast<char>(c - 'A' + 'a');
    }
  }
}

// One iconv descriptor per direction, opened on first use and kept for the run.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts `in`; on a byte that cannot be converted, appends `replacement` and skips
  // `skip(in)` bytes.
  template <typename Skip>
  std::string run(std::string_view in, std::string_view replacement, Skip skip) {
    std::string out;
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    out.reserve(in.size() * 3 / 2 + 8);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char chunk[1024];
    while (left > 0) {
      char* dst = chunk;
      size_t room = sizeof chunk;
      size_t r = iconv(cd_, &src, &left, &dst, &room);
      out.append(chunk, static_cast<size_t>(dst - chunk));
      if (r != static_cast<size_t>(-1)) break;
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: an unconvertible or incomplete sequence.
      out.append(replacement);
      size_t n = std::min(left, skip(std::string_view(src, left)));
      src += n;
      left -= n;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }

 private:
  iconv_t cd_;
};

}  // namespace

size_t sjis_prefix_length(std::string_view s, size_t max) {
  if (s.size() <= max) return s.size();
  size_t k = 0;
  while (k < max) {
    const size_t step = is_sjis_lead(static_cast<unsigned char>(s[k])) ? 2 : 1;
    if (k + step > max) break;
    k += step;
  }
  return k;
}

void sjis_to_upper(char* s) { convert_case(s, true); }
void sjis_to_lower(char* s) { convert_case(s, false); }
void sjis_to_upper(std::string& s) { convert_case(s, true); }
void sjis_to_lower(std::string& s) { convert_case(s, false); }

namespace {

// The iconv way, one conversion at a time: the source of the table below.
std::string sjis_to_utf8_by_iconv(std::string_view sjis) {
  static Converter conv("UTF-8", "CP932");
  // A lead byte with a trail byte that makes no character costs both bytes, as the
  // pair is one cell wide on the screen; a lone bad byte costs one.
  return conv.run(sjis, "\xEF\xBF\xBD", [](std::string_view rest) -> size_t {
    unsigned char b = static_cast<unsigned char>(rest[0]);
    bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    if (lead && rest.size() >= 2) {
      unsigned char t = static_cast<unsigned char>(rest[1]);
      if (t >= 0x40 && t <= 0xFC && t != 0x7F) return 2;
    }
    return 1;
  });
}

#ifdef __SSE2__
// Classes of the 64 bytes at q, bit k for byte k.
struct ByteClasses {
  uint64_t high;    // 80h and above
  uint64_t lead;    // first bytes of pairs: 81h-9Fh, E0h-FCh
  uint64_t trail;   // trail bytes: 40h-7Eh, 80h-FCh
  uint64_t single;  // characters by themselves: below 80h, A1h-DFh
};

// Bytes in [low, low + span] as a mask of FFh bytes.
inline __m128i in_range(__m128i v, int low, int span) {
  const __m128i x = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(low)));
  return _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(static_cast<char>(span))), x);
}

inline uint64_t bits_of(__m128i m, int part) {
  return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(m))} << (16 * part);
}

inline ByteClasses classify_block(const unsigned char* q) {
  ByteClasses c{};
  for (int part = 0; part < 4; ++part) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * part));
    // 81h-9Fh and E0h-FCh with bit 5 flipped are A1h-BFh and C0h-DCh: one range.
    const __m128i lead = in_range(_mm_xor_si128(v, _mm_set1_epi8(0x20)), 0xA1, 0xDC - 0xA1);
    const __m128i trail =
        _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)), in_range(v, 0x40, 0xFC - 0x40));
    const __m128i kana = in_range(v, 0xA1, 0xDF - 0xA1);
    const uint64_t high = bits_of(v, part);
    c.high |= high;
    c.lead |= bits_of(lead, part);
    c.trail |= bits_of(trail, part);
    c.single |= (~high & (uint64_t{0xFFFF} << (16 * part))) | bits_of(kana, part);
  }
  return c;
}
#endif

// Where the units of a block begin when every first byte takes the byte after it: bit k
// for byte k. `lead` marks the first bytes; `trail_first` says that byte 0 ends a pair
// begun before the block.
struct UnitStarts {
  uint64_t starts;       // every unit
  uint64_t pair_starts;  // units of two bytes
};

constexpr UnitStarts unit_starts(uint64_t lead, bool trail_first) {
  // In a run of first bytes, pairs begin at the run's first byte, its third, ...; the
  // byte after a run of odd length is the trail of the run's last pair. A run is marked
  // by adding its first bit to it: the carry clears the run and sets the byte after it.
  // Runs that begin at even and at odd places are done apart, so that the parity of a
  // byte within its run is the parity of its place.
  constexpr uint64_t EVEN = 0x5555555555555555ull;
  constexpr uint64_t ODD = ~EVEN;
  const uint64_t first = trail_first ? 1 : 0;
  const uint64_t runs = lead & ~first;
  const uint64_t run_starts = runs & ~(runs << 1);
  const uint64_t even_carries = runs + (run_starts & EVEN);
  const uint64_t odd_carries = runs + (run_starts & ODD);
  const uint64_t in_even_runs = runs & ~even_carries;
  const uint64_t in_odd_runs = runs & ~odd_carries;
  const uint64_t trails = (in_even_runs & ODD) | (in_odd_runs & EVEN) |
                          (even_carries & ~runs & ODD) | (odd_carries & ~runs & EVEN) | first;
  return UnitStarts{.starts = ~trails, .pair_starts = lead & ~trails};
}

// What the text at one position becomes: `take` bytes of Shift-JIS (1 or 2) give `size`
// bytes of UTF-8.
struct alignas(8) Utf8Unit {
  char bytes[4];
  uint8_t size;
  uint8_t take;
};

// Writes the unit's bytes at o (room for 4) and returns the end of its UTF-8. Its size
// is read before o is written: the write could otherwise touch the table, as far as the
// compiler knows, and each unit would wait for its own bytes to be stored.
inline char* put_unit(char* o, const Utf8Unit& u) {
  const size_t size = u.size;
  uint32_t bytes;
  std::memcpy(&bytes, u.bytes, 4);
  std::memcpy(o, &bytes, 4);
  return o + size;
}

// Every one- and two-byte unit of CP932 as UTF-8, built once from iconv's own answers,
// so that a text converts by table lookups alone and exactly as iconv converts it. A
// first byte whose unit depends on the next byte has a row of 256 units (by that byte)
// and one unit for when it ends the text.
class Utf8Table {
 public:
  Utf8Table() {
    for (unsigned b = 0; b < 256; ++b) {
      const char one[1] = {static_cast<char>(b)};
      const std::string alone = sjis_to_utf8_by_iconv(std::string_view(one, 1));
      // A byte that converts alone is a character by itself; any other one is looked at
      // with the byte after it, by a row made when the byte is first met.
      last_[b] = unit_of(alone, 1);
      if (alone != REPLACEMENT) {
        single_[b] = last_[b];
        units_[b].store(&single_[b], std::memory_order_relaxed);
      } else {
        next_mask_[b] = 0xFF;
      }
    }
    // The fast way takes ASCII as itself, bytes below 80h and A1h-DFh as characters by
    // themselves, and a first byte with a trail byte as a pair (as a row always does).
    for (unsigned b = 0; b < 256; ++b) {
      const bool single = b < 0x80 || (b >= 0xA1 && b <= 0xDF);
      const bool ascii_itself =
          b >= 0x80 || (single_[b].size == 1 && single_[b].bytes[0] == static_cast<char>(b));
      if (!ascii_itself) ascii_itself_ = false;
      if ((single && next_mask_[b] != 0) ||
          (is_double_byte_first(static_cast<unsigned char>(b)) && next_mask_[b] == 0) ||
          !ascii_itself)
        by_class_ = false;
    }
  }

  // Every byte below 80h converts to itself.
  bool ascii_itself() const { return ascii_itself_; }

  // Whether b and t make one character.
  bool defines_pair(unsigned b, unsigned t) {
    if (!is_double_byte_first(static_cast<unsigned char>(b)) || !is_trail(t)) return false;
    const Utf8Unit& u = unit_at(b, t);
    return u.take == 2 && std::string_view(u.bytes, u.size) != REPLACEMENT;
  }

  // o has room for UTF8_ROOM(sjis.size()) bytes.
  char* write(char* o, std::string_view sjis) {
    const auto* p = reinterpret_cast<const unsigned char*>(sjis.data());
    const unsigned char* end = p + sjis.size();
#ifdef __SSE2__
    if (by_class_) return write_by_blocks(o, p, end);
#endif
    return write_by_table(o, p, end);
  }

 private:
  static constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";
  using Row = std::array<Utf8Unit, 256>;

  static bool is_trail(unsigned t) { return t >= 0x40 && t <= 0xFC && t != 0x7F; }

  const Utf8Unit& unit_at(unsigned b, unsigned t) {
    const Utf8Unit* r = units_[b].load(std::memory_order_acquire);
    if (r == nullptr) [[unlikely]]
      r = build_row(b);
    return r[t & next_mask_[b]];
  }

  // One unit after the other, each taking what the table says.
  char* write_by_table(char* o, const unsigned char* p, const unsigned char* end) {
    while (p < end) {
      const Utf8Unit& u = p + 1 < end ? unit_at(p[0], p[1]) : last_[*p];
      const size_t take = u.take;
      o = put_unit(o, u);
      p += take;
    }
    return o;
  }

#ifdef __SSE2__
  // Blocks of 64 bytes: where every unit of a block is a byte of one of the classes that
  // are characters by themselves (ASCII, half-width katakana) or a first byte with a
  // trail byte, the units begin at known places, found for the whole block at once, and
  // each is looked up without waiting for the one before. A block with anything else
  // (a byte without a character, a first byte without its trail, the end of the text
  // after a first byte) goes the table's way from there on.
  char* write_by_blocks(char* o, const unsigned char* p, const unsigned char* end) {
    // ASCII at the front goes as it is, 16 bytes at a time while 16 are left (48 are
    // then left to write), then byte by byte; a text of ASCII alone ends there.
    for (; end - p >= 16; p += 16, o += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      if (_mm_movemask_epi8(v) != 0) break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
    }
    while (p < end && *p < 0x80) *o++ = static_cast<char>(*p++);
    constexpr size_t BLOCK = 64;
    bool trail_first = false;  // the block's first byte ends the pair begun before it
    while (p < end) {
      const auto n = static_cast<size_t>(std::min<ptrdiff_t>(end - p, BLOCK));
      // The block and the byte after it, read in place or from a copy padded with zero
      // bytes (which are no trail bytes).
      alignas(16) unsigned char pad[BLOCK + 16];
      const unsigned char* q = p;
      if (static_cast<size_t>(end - p) <= BLOCK) {
        std::memset(pad, 0, sizeof pad);
        std::memcpy(pad, p, n);
        q = pad;
      }
      const ByteClasses c = classify_block(q);
      const uint64_t in_text = n == BLOCK ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
      if (!trail_first && (c.high & in_text) == 0) {
        std::memcpy(o, q, n);  // all ASCII
        o += n;
        p += n;
        continue;
      }
      const UnitStarts u = unit_starts(c.lead, trail_first);
      const uint64_t trail_next = c.trail >> 1 | uint64_t{is_trail(q[BLOCK])} << 63;
      const uint64_t odd =
          ((u.starts & ~(c.single | c.lead)) | (u.pair_starts & ~trail_next)) & in_text;
      if (odd != 0) return write_by_table(o, p + (trail_first ? 1 : 0), end);
      for (uint64_t bits = u.starts & in_text; bits != 0; bits &= bits - 1) {
        const auto k = static_cast<size_t>(__builtin_ctzll(bits));
        o = put_unit(o, unit_at(q[k], q[k + 1]));
      }
      trail_first = (u.pair_starts >> 63) != 0;
      p += n;
    }
    return o;
  }
#endif

  // Rows are made on first use, by one thread at a time; a row is seen by the others
  // once it is whole.
  const Utf8Unit* build_row(unsigned b) {
    const std::lock_guard lock(rows_mutex_);
    if (const Utf8Unit* made = units_[b].load(std::memory_order_acquire)) return made;
    rows_[b] = std::make_unique<Row>();
    Row& row = *rows_[b];
    bool done[256] = {};
    if (is_double_byte_first(static_cast<unsigned char>(b))) {
      // Every pair with a trail byte is one unit of both bytes, a character or the
      // replacement: one conversion of them all, each pair followed by a line feed,
      // gives every such unit between the line feeds. Should it give anything else,
      // each pair is converted alone after all.
      std::string pairs;
      for (unsigned t = 0; t < 256; ++t)
        if (is_trail(t)) pairs += {static_cast<char>(b), static_cast<char>(t), '\n'};
      const std::string all = sjis_to_utf8_by_iconv(pairs);
      std::vector<std::string_view> units;
      for (size_t from = 0, lf; (lf = all.find('\n', from)) != std::string::npos; from = lf + 1)
        units.push_back(std::string_view(all).substr(from, lf - from));
      if (units.size() * 3 == pairs.size()) {
        size_t k = 0;
        for (unsigned t = 0; t < 256; ++t) {
          if (!is_trail(t)) continue;
          row[t] = unit_of(std::string(units[k++]), 2);
          done[t] = true;
        }
      }
    }
    // With any other byte b makes no pair: b alone costs the replacement, and the byte
    // its own form. One conversion of them all, each pair followed by a line feed, checks
    // that; should it give anything else, each pair is looked at alone.
    std::string others;
    std::string expected;
    for (unsigned t = 0; t < 256; ++t) {
      if (done[t]) continue;
      others += {static_cast<char>(b), static_cast<char>(t), '\n'};
      expected += std::string(REPLACEMENT) + std::string(last_[t].bytes, last_[t].size) + '\n';
    }
    const bool as_expected = sjis_to_utf8_by_iconv(others) == expected;
    for (unsigned t = 0; t < 256; ++t)
      if (!done[t]) row[t] = as_expected ? unit_of(std::string(REPLACEMENT), 1) : pair_unit(b, t);
    units_[b].store(row.data(), std::memory_order_release);
    return row.data();
  }

  static Utf8Unit unit_of(const std::string& utf8, size_t take) {
    Utf8Unit u{};
    const size_t n = std::min(utf8.size(), sizeof u.bytes);
    std::memcpy(u.bytes, utf8.data(), n);
    u.size = static_cast<uint8_t>(n);
    u.take = static_cast<uint8_t>(take);
    return u;
  }

  // The unit at a first byte b followed by t: the character of the pair, or what iconv
  // makes of b when the pair is none (the replacement, costing one byte or both).
  static Utf8Unit pair_unit(unsigned b, unsigned t) {
    const char two[2] = {static_cast<char>(b), static_cast<char>(t)};
    const std::string both = sjis_to_utf8_by_iconv(std::string_view(two, 2));
    const char one[1] = {static_cast<char>(t)};
    const std::string second = sjis_to_utf8_by_iconv(std::string_view(one, 1));
    // No character: the replacement costs b alone when the second byte's own form
    // follows it, and both bytes otherwise.
    if (!is_pair_taken(b, t) && both == std::string(REPLACEMENT) + second)
      return unit_of(std::string(REPLACEMENT), 1);
    return unit_of(both, 2);
  }

  // Whether b and t are taken as one unit when they make no character (as in
  // sjis_to_utf8_by_iconv).
  static bool is_pair_taken(unsigned b, unsigned t) {
    return is_double_byte_first(static_cast<unsigned char>(b)) && t >= 0x40 && t <= 0xFC &&
           t != 0x7F;
  }

  Utf8Unit single_[256] = {};
  Utf8Unit last_[256] = {};
  // The units at a byte b followed by t: units_[b][t & next_mask_[b]]. A byte that is a
  // character by itself points at its one unit with a mask of 0; a byte with a row at
  // the row, with a mask of FFh, or at nothing until the row is made.
  std::atomic<const Utf8Unit*> units_[256] = {};
  uint8_t next_mask_[256] = {};
  bool by_class_ = true;  // the byte classes of write() hold
  bool ascii_itself_ = true;
  std::unique_ptr<Row> rows_[256];
  std::mutex rows_mutex_;
};

Utf8Table& utf8_table() {
  static Utf8Table table;
  return table;
}

}  // namespace

char* write_sjis_as_utf8(char* out, std::string_view sjis) { return utf8_table().write(out, sjis); }

bool sjis_ascii_is_utf8() { return utf8_table().ascii_itself(); }

bool is_cp932_pair(unsigned char lead, unsigned char trail) {
  return utf8_table().defines_pair(lead, trail);
}

std::string sjis_to_utf8(std::string_view sjis) {
  std::string out(UTF8_ROOM(sjis.size()), '\0');
  out.resize(static_cast<size_t>(write_sjis_as_utf8(out.data(), sjis) - out.data()));
  return out;
}

std::string utf8_to_sjis(std::string_view utf8) {
  static Converter conv("CP932", "UTF-8");
  return conv.run(utf8, "?", [](std::string_view rest) -> size_t {
    unsigned char b = static_cast<unsigned char>(rest[0]);
    size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    // A broken sequence skips only its first byte, so the next character survives.
    for (size_t i = 1; i < n; ++i) {
      if (i >= rest.size() || (static_cast<unsigned char>(rest[i]) & 0xC0) != 0x80) return 1;
    }
    return n;
  });
}

bool sjis_to_jis(unsigned lead, unsigned trail, unsigned* j1, unsigned* j2) {
  if (lead > 0xFF || !is_double_byte_first(static_cast<unsigned char>(lead))) return false;
  if (trail < 0x40 || trail > 0xFC || trail == 0x7F) return false;
  unsigned r = lead;
  if (r >= 0xA0) r -= 0x40;
  r -= 0x70;
  unsigned t = trail;
  if (t >= 0x80) t -= 1;
  r = 2 * r - 1;
  if (t >= 0x9E) {
    r += 1;
    t -= 0x5E;
  }
  *j1 = r;
  *j2 = t - 0x1F;
  return true;
}

void cut_to_width(char* s, int n) {
  int k = 0;
  while (s[k] != '\0') {
    if (is_double_byte_first(static_cast<unsigned char>(s[k]))) {
      // A lead byte right before the zero is cut like a character that does not fit.
      if (k >= n - 1 || s[k + 1] == '\0') {
        s[k] = '\0';
        return;
      }
      k += 2;
    } else {
      if (k >= n) {
        s[k] = '\0';
        return;
      }
      ++k;
    }
  }
}
