// Folding of Shift-JIS characters for searching: each character of a text becomes one
// unit, a 16-bit code in which the forms a reader takes as the same letter meet.
//
// Characters are those of Shift-JIS: a lead byte (81h-9Fh, E0h-FCh) and a trail byte
// (40h-7Eh, 80h-FCh) make one; any other byte is a character by itself (a lead byte
// without a trail byte too). A byte that can be neither a lead nor a trail byte (below
// 40h, 7Fh, FDh-FFh) always stands alone, so a character begins right after it; a line
// feed is such a byte.
//
// The units: ASCII letters in either case, and the full-width letters, give the
// lower-case ASCII letter; full-width digits give the ASCII digit; half-width katakana and
// their punctuation give the full-width character (a half-width kana followed by the
// half-width voicing mark that makes a voiced kana is one character, ｶﾞ the unit of ガ);
// every other pair gives lead << 8 | trail of the form CP932 prefers of its character, so
// that the forms of a character the code page holds more than once (NEC row 13, the
// NEC-selected IBM rows and the IBM rows: text/cp932_forms.h) meet; every other single
// byte gives itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/cp932_forms.h"

struct FoldedChar {
  uint16_t unit;
  uint8_t length;  // bytes of the character: 1 or 2
};

// True for a byte after which a character always begins.
inline bool is_sjis_sync_byte(unsigned char b) { return b < 0x40 || b == 0x7F || b > 0xFC; }
inline bool is_sjis_trail(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }
inline bool is_sjis_pair_lead(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The full-width unit of half-width katakana byte A1h + k (k below 63).
extern const uint16_t HALF_WIDTH_KANA_UNITS[63];

// Length of the character at p, of which `left` bytes (at least 1) may be read.
inline size_t sjis_char_length(const unsigned char* p, size_t left) {
  return left >= 2 && is_sjis_pair_lead(p[0]) && is_sjis_trail(p[1]) ? 2 : 1;
}

// The folded character at p, of which `left` bytes (at least 1) may be read.
inline FoldedChar fold_sjis_char(const unsigned char* p, size_t left) {
  const unsigned char b = p[0];
  if (b < 0x80) return {static_cast<uint16_t>(b >= 'A' && b <= 'Z' ? b + 0x20 : b), 1};
  if (b >= 0xA1 && b <= 0xDF) {
    const uint16_t unit = HALF_WIDTH_KANA_UNITS[b - 0xA1];
    if (left >= 2 && (p[1] == 0xDE || p[1] == 0xDF)) {
      // Voiced: ｶ-ﾄ and ﾊ-ﾎ with ﾞ, ｳﾞ; half-voiced: ﾊ-ﾎ with ﾟ.
      if (p[1] == 0xDE && ((b >= 0xB6 && b <= 0xC4) || (b >= 0xCA && b <= 0xCE)))
        return {static_cast<uint16_t>(unit + 1), 2};
      if (p[1] == 0xDE && b == 0xB3) return {0x8394, 2};
      if (p[1] == 0xDF && b >= 0xCA && b <= 0xCE) return {static_cast<uint16_t>(unit + 2), 2};
    }
    return {unit, 1};
  }
  if (left >= 2 && is_sjis_pair_lead(b) && is_sjis_trail(p[1])) {
    const uint16_t code = static_cast<uint16_t>(b << 8 | p[1]);
    if (code >= 0x824F && code <= 0x8258) return {static_cast<uint16_t>('0' + code - 0x824F), 2};
    if (code >= 0x8260 && code <= 0x8279) return {static_cast<uint16_t>('a' + code - 0x8260), 2};
    if (code >= 0x8281 && code <= 0x829A) return {static_cast<uint16_t>('a' + code - 0x8281), 2};
    return {may_be_unpreferred_form(b) ? cp932_preferred_form(code) : code, 2};
  }
  return {b, 1};
}

// The byte forms a unit may take in a text: up to MAX_FORMS strings of 1 or 2 bytes.
struct UnitForms {
  static constexpr int MAX_FORMS = 4;
  unsigned char bytes[MAX_FORMS][2];
  uint8_t length[MAX_FORMS];
  int count = 0;
};
UnitForms unit_forms(uint16_t unit);
