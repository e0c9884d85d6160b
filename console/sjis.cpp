#include "console/sjis.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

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

// What the text at one position becomes: `take` bytes of Shift-JIS (1 or 2) give `size`
// bytes of UTF-8.
struct Utf8Unit {
  char bytes[4];
  uint8_t size;
  uint8_t take;
};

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
      } else {
        has_row_[b] = true;
      }
    }
    for (unsigned b = 0; b < 0x80; ++b)
      if (has_row_[b] || single_[b].size != 1 || single_[b].bytes[0] != static_cast<char>(b))
        ascii_as_itself_ = false;
  }

  char* write(char* o, std::string_view sjis) {
    const auto* p = reinterpret_cast<const unsigned char*>(sjis.data());
    const unsigned char* end = p + sjis.size();
    while (p < end) {
      // ASCII goes as it is, eight bytes at a time where it can.
      uint64_t eight;
      if (end - p >= 8 && (std::memcpy(&eight, p, 8), (eight & 0x8080808080808080ull) == 0) &&
          ascii_as_itself_) {
        std::memcpy(o, p, 8);
        o += 8;
        p += 8;
        continue;
      }
      const unsigned char b = *p;
      // Copied out first: writing the text could otherwise touch the table, as far as
      // the compiler knows, and each unit would wait for its own bytes to be stored.
      const Utf8Unit u = has_row_[b] ? (p + 1 < end ? row(b)[p[1]] : last_[b]) : single_[b];
      std::memcpy(o, u.bytes, 4);
      o += u.size;
      p += u.take;
    }
    return o;
  }

 private:
  static constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";
  using Row = std::array<Utf8Unit, 256>;

  const Row& row(unsigned b) {
    if (rows_[b] == nullptr) [[unlikely]]
      build_row(b);
    return *rows_[b];
  }
  void build_row(unsigned b) {
    rows_[b] = std::make_unique<Row>();
    for (unsigned t = 0; t < 256; ++t) (*rows_[b])[t] = pair_unit(b, t);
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
  bool has_row_[256] = {};
  bool ascii_as_itself_ = true;  // bytes below 80h become themselves
  std::unique_ptr<Row> rows_[256];
};

Utf8Table& utf8_table() {
  static Utf8Table table;
  return table;
}

}  // namespace

char* write_sjis_as_utf8(char* out, std::string_view sjis) { return utf8_table().write(out, sjis); }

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
