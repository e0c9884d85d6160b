#include "text/log_encoding.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "text/read_whole.h"
#include "text/sjis.h"

namespace {

struct EncodingName {
  std::string_view name;  // lower case
  LogEncoding encoding;
};

constexpr EncodingName ENCODING_NAMES[] = {
    {"auto", LogEncoding::AUTO},       {"sjis", LogEncoding::SJIS},
    {"shift_jis", LogEncoding::SJIS},  {"shift-jis", LogEncoding::SJIS},
    {"cp932", LogEncoding::SJIS},      {"utf8", LogEncoding::UTF8},
    {"utf-8", LogEncoding::UTF8},      {"eucjp", LogEncoding::EUCJP},
    {"euc-jp", LogEncoding::EUCJP},    {"jis", LogEncoding::JIS},
    {"iso-2022-jp", LogEncoding::JIS},
};

inline unsigned byte_at(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]); }
inline bool within(unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; }

// Valid UTF-8 (a character cut by the end of the sample counts as valid) with at least
// one character of more than one byte.
bool looks_utf8(std::string_view s) {
  size_t multibyte = 0;
  for (size_t i = 0; i < s.size();) {
    const unsigned b = byte_at(s, i);
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t n = 0;
    unsigned lo = 0x80, hi = 0xBF;  // the range of the first continuation byte
    if (within(b, 0xC2, 0xDF))
      n = 1;
    else if (b == 0xE0)
      n = 2, lo = 0xA0;
    else if (within(b, 0xE1, 0xEC) || within(b, 0xEE, 0xEF))
      n = 2;
    else if (b == 0xED)
      n = 2, hi = 0x9F;
    else if (b == 0xF0)
      n = 3, lo = 0x90;
    else if (within(b, 0xF1, 0xF3))
      n = 3;
    else if (b == 0xF4)
      n = 3, hi = 0x8F;
    else
      return false;
    for (size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return multibyte > 0;  // cut by the end of the sample
      const unsigned c = byte_at(s, i + k);
      if (k == 1 ? !within(c, lo, hi) : !within(c, 0x80, 0xBF)) return false;
    }
    ++multibyte;
    i += n + 1;
  }
  return multibyte > 0;
}

// 7-bit text that designates a JIS character set.
bool looks_jis(std::string_view s) {
  bool designated = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned b = byte_at(s, i);
    if (b >= 0x80) return false;
    if (b != 0x1B || i + 2 >= s.size()) continue;
    const std::string_view seq = s.substr(i + 1, 3);
    if (seq.substr(0, 2) == "$B" || seq.substr(0, 2) == "$@" || seq.substr(0, 2) == "(I" ||
        seq == "$(D" || seq == "$(O" || seq == "$(Q" || seq == "$(P")
      designated = true;
  }
  return designated;
}

struct EucCount {
  bool valid = true;
  size_t pairs = 0;       // characters of more than one byte
  size_t kana_pairs = 0;  // of them, punctuation, hiragana and katakana (rows 1, 4, 5)
};

EucCount count_euc(std::string_view s) {
  EucCount c;
  for (size_t i = 0; i < s.size();) {
    const unsigned b = byte_at(s, i);
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t n = 0;
    if (b == 0x8E)
      n = 1;
    else if (b == 0x8F)
      n = 2;
    else if (within(b, 0xA1, 0xFE))
      n = 1;
    else
      return EucCount{.valid = false};
    for (size_t k = 1; k <= n && i + k < s.size(); ++k) {
      const unsigned t = byte_at(s, i + k);
      if (b == 0x8E ? !within(t, 0xA1, 0xDF) : !within(t, 0xA1, 0xFE))
        return EucCount{.valid = false};
    }
    ++c.pairs;
    if (b == 0xA1 || b == 0xA4 || b == 0xA5) ++c.kana_pairs;
    i += n + 1;
  }
  return c;
}

// Valid CP932: every lead byte followed by a trail byte, the two a character the code page
// defines (a cut pair at the end counts).
bool valid_sjis(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned b = byte_at(s, i);
    if (b < 0x80 || within(b, 0xA1, 0xDF)) continue;
    if (!is_double_byte_first(static_cast<unsigned char>(b))) return false;
    if (++i >= s.size()) break;
    if (!is_cp932_pair(static_cast<unsigned char>(b), static_cast<unsigned char>(s[i])))
      return false;
  }
  return true;
}

}  // namespace

bool parse_log_encoding(std::string_view name, LogEncoding& encoding) {
  std::string lower(name);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const EncodingName& e : ENCODING_NAMES)
    if (lower == e.name) {
      encoding = e.encoding;
      return true;
    }
  return false;
}

const char* log_encoding_label(LogEncoding encoding) {
  switch (encoding) {
    case LogEncoding::SJIS: return "Shift-JIS";
    case LogEncoding::UTF8: return "UTF-8";
    case LogEncoding::EUCJP: return "EUC-JP";
    case LogEncoding::JIS: return "ISO-2022-JP";
    case LogEncoding::AUTO: break;
  }
  return "auto";
}

size_t utf8_bom_length(std::string_view text) {
  return text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
}

namespace {

// The first byte of 80h or above or ESC, s.size() for none: the bytes before it are ASCII,
// which no check below can take for anything but Shift-JIS. Looked for 64 bytes at a time
// where the processor has 16-byte vectors, else eight, as megabytes of ASCII are common.
size_t first_telling_byte(std::string_view s) {
  size_t i = 0;
#ifdef __SSE2__
  const __m128i esc = _mm_set1_epi8(0x1B);
  for (; i + 64 <= s.size(); i += 64) {
    __m128i high = _mm_setzero_si128(), escs = _mm_setzero_si128();
    for (size_t k = 0; k < 64; k += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i + k));
      high = _mm_or_si128(high, v);
      escs = _mm_or_si128(escs, _mm_cmpeq_epi8(v, esc));
    }
    if (_mm_movemask_epi8(_mm_or_si128(high, escs)) != 0) break;
  }
#endif
  constexpr uint64_t ONES = 0x0101010101010101u, HIGH = 0x8080808080808080u;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    const uint64_t escs = w ^ (ONES * 0x1B);  // a zero byte where w has an ESC
    if ((w & HIGH) != 0 || ((escs - ONES) & ~escs & HIGH) != 0) break;
  }
  for (; i < s.size(); ++i)
    if (byte_at(s, i) >= 0x80 || byte_at(s, i) == 0x1B) return i;
  return s.size();
}

}  // namespace

LogEncoding guess_log_encoding(std::string_view sample) {
  if (first_telling_byte(sample) == sample.size()) return LogEncoding::SJIS;
  if (utf8_bom_length(sample) != 0) return LogEncoding::UTF8;
  if (looks_jis(sample)) return LogEncoding::JIS;
  if (looks_utf8(sample)) return LogEncoding::UTF8;
  const EucCount euc = count_euc(sample);
  if (euc.valid && euc.pairs > 0 && (!valid_sjis(sample) || euc.kana_pairs * 4 >= euc.pairs))
    return LogEncoding::EUCJP;
  return LogEncoding::SJIS;
}

bool prefix_settles_sjis(std::string_view prefix) {
  // Each check stops at the first byte that rules its encoding out; as the prefix ends
  // with an LF, no character is cut there, so a longer sample is ruled out the same way.
  if (prefix.empty() || prefix.back() != '\n' || utf8_bom_length(prefix) != 0) return false;
  bool eight_bit = false;
  for (const char c : prefix) eight_bit = eight_bit || static_cast<unsigned char>(c) >= 0x80;
  return eight_bit && !looks_utf8(prefix) && !count_euc(prefix).valid;
}

namespace {

// The sample of a file, read piece by piece into a buffer of ENCODING_SAMPLE_SIZE bytes.
struct SampleReader {
  int fd;
  std::unique_ptr<char[]> bytes;
  size_t offset = 0;  // in the file of bytes[0]
  size_t have = 0;
  bool ended = false;  // the file's end is in the buffer

  // Reads on until the buffer holds `size` bytes (at most ENCODING_SAMPLE_SIZE) or the end.
  void fill(size_t size) {
    if (ended || have >= size) return;
    have += read_whole_at(fd, bytes.get() + have, size - have, offset + have).size;
    ended = have < size;
  }
  std::string_view text() const { return std::string_view(bytes.get(), have); }
};

// Moves the sample to the first byte that may tell the encoding apart (8-bit or ESC),
// looked for up to ENCODING_SEARCH_LIMIT bytes into the file; false when there is none.
bool skip_leading_ascii(SampleReader& r) {
  for (;;) {
    const size_t k = first_telling_byte(r.text());
    if (k < r.have) {
      std::memmove(r.bytes.get(), r.bytes.get() + k, r.have - k);
      r.offset += k;
      r.have -= k;
      return true;
    }
    r.offset += r.have;
    r.have = 0;
    if (r.ended || r.offset >= ENCODING_SEARCH_LIMIT) return false;
    // Pieces of the prefix's size, which the scan finds still in the cache.
    r.fill(std::min(ENCODING_PREFIX_SIZE, ENCODING_SEARCH_LIMIT - r.offset));
  }
}

}  // namespace

LogEncoding guess_descriptor_encoding(int fd) {
  // Not cleared first: clearing a megabyte would be much of the time a small log takes.
  SampleReader r{.fd = fd, .bytes = std::unique_ptr<char[]>(new char[ENCODING_SAMPLE_SIZE])};
  r.fill(ENCODING_PREFIX_SIZE);
  if (!skip_leading_ascii(r)) return LogEncoding::SJIS;
  r.fill(ENCODING_PREFIX_SIZE);
  const std::string_view prefix = r.text().substr(0, ENCODING_PREFIX_SIZE);
  const size_t last_lf = prefix.rfind('\n');
  if (last_lf != std::string_view::npos && prefix_settles_sjis(prefix.substr(0, last_lf + 1)))
    return LogEncoding::SJIS;
  r.fill(ENCODING_SAMPLE_SIZE);
  return guess_log_encoding(r.text());
}

LogEncoding guess_file_encoding(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return LogEncoding::SJIS;
  const LogEncoding guess = guess_descriptor_encoding(fd);
  ::close(fd);
  return guess;
}
