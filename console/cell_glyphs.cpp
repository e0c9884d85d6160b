#include "console/cell_glyphs.h"

#include <array>
#include <memory>
#include <string_view>

#include "text/sjis.h"

namespace {

// The single-byte semigraphics: line pieces where the screens build boxes with them,
// the nearest block or line character for the rest.
constexpr char32_t SEMIGRAPHICS[32] = {
    0x2592, 0x2581, 0x2582, 0x2583, 0x2584, 0x2585, 0x2586, 0x2587,  // 80h-87h
    0x2588, 0x258F, 0x258E, 0x258D, 0x258C, 0x258B, 0x258A, 0x2589,  // 88h-8Fh
    0x253C, 0x2534, 0x2524, 0x251C, 0x252C, 0x2500, 0x2502, 0x2594,  // 90h-97h: ┼┴┤├┬─│▔
    0x2595, 0x256D, 0x256E, 0x2570, 0x250C, 0x2510, 0x2514, 0x2518,  // 98h-9Fh: ▕╭╮╰┌┐└┘
};

constexpr int FIRST_JIS = 0x21;
constexpr int LAST_JIS = 0x7E;

// Half-width katakana A6h (ｦ) to DDh (ﾝ), whose hiragana rows 10 and 11 hold from 2A60h.
constexpr int HIRAGANA_ROW10_START = 0x60;
constexpr unsigned FIRST_HIRAGANA_KANA = 0xA6;
constexpr unsigned LAST_HIRAGANA_KANA = 0xDD;
constexpr int ROW10_HIRAGANA = 0x7E - HIRAGANA_ROW10_START + 1;  // 31 of them in row 10

char32_t half_width_katakana(unsigned byte) { return 0xFF61 + (byte - 0xA1); }

// Decodes one UTF-8 character; 0 for anything but exactly one valid character.
char32_t decode_single_utf8(std::string_view s) {
  if (s.empty()) return 0;
  unsigned char b = static_cast<unsigned char>(s[0]);
  size_t n = b < 0x80             ? 1
             : (b & 0xE0) == 0xC0 ? 2
             : (b & 0xF0) == 0xE0 ? 3
             : (b & 0xF8) == 0xF0 ? 4
                                  : 0;
  if (n == 0 || s.size() != n) return 0;
  char32_t ch = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
  for (size_t i = 1; i < n; ++i) ch = (ch << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return ch;
}

// JIS X 0208 to Unicode for the 94 x 94 codes and the rows past them that the CP932 lead
// bytes F0h-FCh give, from the CP932 converter, a row at a time as it is first asked for
// (a screen shows a few rows; all of them cost some milliseconds when the viewer opens).
class JisTable {
 public:
  char32_t at(int j1, int j2) {
    const auto row = static_cast<size_t>(j1 - FIRST_JIS);
    if (!built_[row]) build_row(j1);
    return table_[row * 94 + static_cast<size_t>(j2 - FIRST_JIS)];
  }

 private:
  void build_row(int j1) {
    const auto row = static_cast<size_t>(j1 - FIRST_JIS);
    for (int j2 = 0x21; j2 <= 0x7E; ++j2) {
      int s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
      int s2 = j2 + ((j1 & 1) ? (j2 >= 0x60 ? 0x20 : 0x1F) : 0x7E);
      char pair[2] = {static_cast<char>(s1), static_cast<char>(s2)};
      char32_t ch = decode_single_utf8(sjis_to_utf8(std::string_view(pair, 2)));
      // The user-defined rows come back as private-use characters, which no font shows.
      if (ch == 0xFFFD || (ch >= 0xE000 && ch <= 0xF8FF)) ch = 0;
      table_[row * 94 + static_cast<size_t>(j2 - FIRST_JIS)] = ch;
    }
    built_[row] = true;
  }

  static constexpr size_t ROWS = LAST_VENDOR_JIS - FIRST_JIS + 1;
  std::array<char32_t, ROWS * 94> table_{};
  std::array<bool, ROWS> built_{};
};

// The one-cell graphic characters of JIS rows 9-11: row 9 the ASCII characters at their
// own codes, row 10 the half-width katakana (21h = A1h) and from 60h the half-width
// hiragana を to ん in the order of the katakana ｦ to ﾝ, which row 11 continues; then the
// key-cap ends. No terminal or window font has half-width hiragana, so they show as the
// half-width katakana of the same sound.
char32_t one_cell_graphic(int row, int j2) {
  if (j2 < FIRST_JIS || j2 > LAST_JIS) return PLACEHOLDER_NARROW;
  if (row == 9) return static_cast<char32_t>(j2);
  if (row == 10 && j2 < HIRAGANA_ROW10_START)
    return half_width_katakana(static_cast<unsigned>(j2 - FIRST_JIS) + 0xA1);
  if (row == 10)
    return half_width_katakana(FIRST_HIRAGANA_KANA +
                               static_cast<unsigned>(j2 - HIRAGANA_ROW10_START));
  const unsigned kana =
      FIRST_HIRAGANA_KANA + ROW10_HIRAGANA + static_cast<unsigned>(j2 - FIRST_JIS);
  if (row == 11 && kana <= LAST_HIRAGANA_KANA) return half_width_katakana(kana);
  if (row == 11 && j2 == 0x7C) return U'[';
  if (row == 11 && j2 == 0x7D) return U']';
  return PLACEHOLDER_NARROW;
}

}  // namespace

char32_t jis_to_unicode(int j1, int j2) {
  if (j1 < FIRST_JIS || j1 > LAST_VENDOR_JIS || j2 < FIRST_JIS || j2 > LAST_JIS) return 0;
  static const std::unique_ptr<JisTable> table = std::make_unique<JisTable>();
  // The table fills in as it is read; the screens and their drawing run on one thread.
  return table->at(j1, j2);
}

char32_t single_byte_to_unicode(unsigned byte) {
  byte &= 0xFF;
  if (byte < 0x20) return 0x2400 + byte;  // control pictures ␀-␟
  if (byte < 0x7F) return byte;
  if (byte == 0x7F) return 0x2421;  // ␡
  if (byte < 0xA0) return SEMIGRAPHICS[byte - 0x80];
  if (byte == 0xA0) return U' ';
  if (byte < 0xE0) return half_width_katakana(byte);
  return PLACEHOLDER_NARROW;
}

RowGlyph row_glyph_at(const TextCell* row, int column) {
  const TextCell& cell = row[column];
  RowGlyph g{column, 1, U' ', cell.attr};
  uint16_t code = cell.code;
  if (code < 0x100) {
    g.ch = single_byte_to_unicode(code);
    return g;
  }
  if (code & 0x8000) return g;  // a right half without its left half: a blank
  int j2 = code >> 8;
  int kanji_row = code & 0xFF;
  if (kanji_row >= 9 && kanji_row <= 11) {
    g.ch = one_cell_graphic(kanji_row, j2);
    return g;
  }
  if (column + 1 < TEXT_COLUMNS && row[column + 1].code == (code | 0x8000)) {
    char32_t ch = jis_to_unicode(kanji_row + 0x20, j2);
    g.ch = ch ? ch : PLACEHOLDER_WIDE;
    g.cells = 2;
  }
  return g;
}
