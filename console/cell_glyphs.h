// What the cells of the grid show on a Unicode display: JIS codes back to Unicode through
// the CP932 table (NEC row 13, the NEC-selected and the IBM extensions included),
// half-width katakana, the single-byte semigraphics
// 80h-9Fh as box drawing and block characters, the one-cell graphic characters of JIS rows
// 9-11, pictures for control bytes, and a blank for half a double-byte character whose
// other half is gone (cut by a window drawn over it, or split over two rows). Shared by
// the terminal backend, the window backend and the text dumps of the headless backend.
#pragma once

#include <cstdint>
#include <string>

#include "console/text_grid.h"

constexpr char32_t PLACEHOLDER_NARROW = 0xFFFD;  // one cell with no character
constexpr char32_t PLACEHOLDER_WIDE = 0x3013;    // 〓: a double-byte code with no character

// The rows past JIS X 0208 that the CP932 lead bytes F0h-FCh give (the user-defined rows,
// then the IBM extensions FA40h-FC4Bh): j1 7Fh to 98h.
constexpr int LAST_VENDOR_JIS = 0x98;

// The character of JIS code (j1, j2), j1 21h-98h and j2 21h-7Eh, by CP932; 0 when it has
// none.
char32_t jis_to_unicode(int j1, int j2);
// The character of a single-byte cell code 00h-FFh (never 0: control bytes have pictures).
char32_t single_byte_to_unicode(unsigned byte);

// One character as a row shows it: it starts in cell `column` (0-based) and covers
// `cells` cells (2 only for a double-byte character over its two cells).
struct RowGlyph {
  int column;
  int cells;
  char32_t ch;
  TextAttr attr;  // the attribute of the first cell
};

// Calls f(const RowGlyph&) for each character of a row of TEXT_COLUMNS cells, left to
// right. A double-byte character is one glyph over both cells when its right half follows
// it on the same row; a half without its partner shows as a blank.
template <typename F>
void for_each_row_glyph(const TextCell* row, F f);

// ---- implementation of the template ----
RowGlyph row_glyph_at(const TextCell* row, int column);

template <typename F>
void for_each_row_glyph(const TextCell* row, F f) {
  for (int c = 0; c < TEXT_COLUMNS;) {
    RowGlyph g = row_glyph_at(row, c);
    f(g);
    c += g.cells;
  }
}
