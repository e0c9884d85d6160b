// The plain model of searching Shift-JIS text, to compare the fast matcher with: every
// character of both texts is turned into Unicode (by iconv), folded there (ASCII and
// full-width letters to lower-case ASCII, full-width digits to ASCII, half-width katakana
// to full-width, a half-width kana and its voicing mark to the voiced kana), and the
// search text is compared with the text at every character start. The forms of a
// character CP932 holds more than once (NEC row 13, the NEC-selected IBM rows, the IBM
// rows) are one Unicode character, so they match each other here as they must.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace search_model {

// Unicode of a Shift-JIS character of 1 or 2 bytes (CP932), 0xFFFD when it has none.
inline uint32_t to_unicode_by_iconv(const unsigned char* p, size_t n) {
  static iconv_t cd = iconv_open("UTF-32LE", "CP932");
  char in[2] = {static_cast<char>(p[0]), n > 1 ? static_cast<char>(p[1]) : '\0'};
  char out[8];
  char* src = in;
  char* dst = out;
  size_t left = n, room = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &src, &left, &dst, &room) == static_cast<size_t>(-1) || dst - out != 4)
    return 0xFFFD;
  return static_cast<uint32_t>(static_cast<unsigned char>(out[0])) |
         static_cast<uint32_t>(static_cast<unsigned char>(out[1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(out[2])) << 16;
}

// The same, each character converted once.
inline uint32_t to_unicode(const unsigned char* p, size_t n) {
  static std::vector<uint32_t> known(0x10000, UINT32_MAX);
  const size_t key = n > 1 ? size_t{p[0]} << 8 | p[1] : p[0];
  if (known[key] == UINT32_MAX) known[key] = to_unicode_by_iconv(p, n);
  return known[key];
}

struct Unit {
  uint32_t code;
  size_t start;  // byte offset of the unit in its text
};

// The characters of a Shift-JIS text: a lead byte and a trail byte, or one byte.
inline bool pair_at(std::string_view s, size_t k) {
  const auto b = static_cast<unsigned char>(s[k]);
  if (!((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) || k + 1 >= s.size()) return false;
  const auto t = static_cast<unsigned char>(s[k + 1]);
  return t >= 0x40 && t <= 0xFC && t != 0x7F;
}

inline uint32_t fold(uint32_t c) {
  static const char32_t HALF_WIDTH[] =
      U"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘ"
      U"ホマミムメモヤユヨラリルレロワン゛゜";
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c >= 0xFF21 && c <= 0xFF3A) return 'a' + (c - 0xFF21);
  if (c >= 0xFF41 && c <= 0xFF5A) return 'a' + (c - 0xFF41);
  if (c >= 0xFF10 && c <= 0xFF19) return '0' + (c - 0xFF10);
  if (c >= 0xFF61 && c <= 0xFF9F) return HALF_WIDTH[c - 0xFF61];
  return c;
}

inline std::vector<Unit> units(std::string_view s) {
  std::vector<Unit> out;
  for (size_t k = 0; k < s.size();) {
    const size_t n = pair_at(s, k) ? 2 : 1;
    const uint32_t raw = to_unicode(reinterpret_cast<const unsigned char*>(s.data() + k), n);
    // A lone byte without a character stays itself, apart from every real character.
    const uint32_t code = raw == 0xFFFD ? 0x110000 + static_cast<unsigned char>(s[k]) * 256u +
                                              (n > 1 ? static_cast<unsigned char>(s[k + 1]) : 0u)
                                        : fold(raw);
    const bool half_kana = raw >= 0xFF61 && raw <= 0xFF9F;
    if (!out.empty() && half_kana && (raw == 0xFF9E || raw == 0xFF9F) &&
        out.back().code < 0x110000) {
      // The voicing marks join the half-width kana before them where a voiced kana exists.
      Unit& base = out.back();
      const bool base_half = base.start + 1 == k &&
                             static_cast<unsigned char>(s[base.start]) >= 0xA1 &&
                             static_cast<unsigned char>(s[base.start]) <= 0xDF;
      const uint32_t b = base.code;
      const std::u32string_view voiced = U"カキクケコサシスセソタチツテトハヒフヘホ";
      const std::u32string_view half_voiced = U"ハヒフヘホ";
      const bool ka_to = voiced.find(static_cast<char32_t>(b)) != std::u32string_view::npos;
      const bool ha_ho = half_voiced.find(static_cast<char32_t>(b)) != std::u32string_view::npos;
      if (base_half && raw == 0xFF9E && (ka_to || ha_ho)) {
        base.code = b + 1;
        k += n;
        continue;
      }
      if (base_half && raw == 0xFF9E && b == U'ウ') {
        base.code = U'ヴ';
        k += n;
        continue;
      }
      if (base_half && raw == 0xFF9F && ha_ho) {
        base.code = b + 2;
        k += n;
        continue;
      }
    }
    out.push_back({code, k});
    k += n;
  }
  return out;
}

// Offset of the first match of `needle` in `text`, or npos.
inline size_t find(std::string_view needle, std::string_view text) {
  const std::vector<Unit> n = units(needle), t = units(text);
  if (n.empty()) return std::string::npos;
  for (size_t i = 0; i + n.size() <= t.size(); ++i) {
    size_t j = 0;
    while (j < n.size() && t[i + j].code == n[j].code) ++j;
    if (j == n.size()) return t[i].start;
  }
  return std::string::npos;
}

}  // namespace search_model
