/*
 * Converts single characters between UTF-8 bytes and code points; the decoder steps past the lead
 * byte first and past the rest only once the whole sequence has passed its checks, while the
 * encoder checks nothing.
 */
#include "text/utf8.h"

char32_t utf8_decode(std::string_view text, size_t* pos) {
  const size_t i = *pos;
  const auto b0 = static_cast<unsigned char>(text[i]);
  *pos = i + 1;
  if (b0 < 0x80) return b0;
  size_t extra;
  char32_t c;
  char32_t least;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    extra = 1, c = b0 & 0x1Fu, least = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    extra = 2, c = b0 & 0x0Fu, least = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    extra = 3, c = b0 & 0x07u, least = 0x10000;
  } else {
    return UTF8_BROKEN;
  }
  // Counts what is left after the lead byte, so the loop cannot read past the text: E5 B1 leaves 1
  // where 2 are needed.
  if (text.size() - i - 1 < extra) return UTF8_BROKEN;
  for (size_t k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return UTF8_BROKEN;
    c = (c << 6) | (b & 0x3Fu);
  }
  // Catches overlong forms the lead byte lets through: E0 80 AF gives 0x2F, below 0x800.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return UTF8_BROKEN;
  *pos = i + 1 + extra;
  return c;
}

void utf8_append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}
