// Glyphs of GNU Unifont's Japanese hex font, the one font of the window and of the
// graphic layer's large characters, so that both show the same characters as the
// terminal (every character is first mapped by console/cell_glyphs.h).
//
// The hex file ("XXXX:" and 32 or 64 hexadecimal digits a line) is read once, on the
// first glyph asked for or by load_unifont; only the glyphs of characters the text
// screen can show are kept (the CP932 characters of JIS X 0208, the single-byte cells,
// the placeholders). A glyph is 16 rows of 8 or 16 pixels, the leftmost pixel in the
// most significant bit of a row's 16 bits (an 8-pixel glyph uses the high byte).
#pragma once

#include <cstdint>
#include <string>

constexpr const char* UNIFONT_JP_PATH = "/usr/share/unifont/unifont_jp.hex";
constexpr int GLYPH_ROWS = 16;

struct FontGlyph {
  int width;                  // 8 or 16
  uint16_t rows[GLYPH_ROWS];  // bit 15 the leftmost pixel
};

// Reads the font at `path` (replacing any font read before). False, with a one-line
// UTF-8 message in `error` when given, when the file cannot be read or holds no glyph.
bool load_unifont(const std::string& path, std::string* error);
// The glyph of `ch`, or nullptr when the font has none. Reads UNIFONT_JP_PATH first
// when no font has been read yet (once: a missing file is not looked for again).
const FontGlyph* unifont_glyph(char32_t ch);
// Forgets the font read; the next unifont_glyph reads the default one again.
void reset_unifont();

// The glyph of ch as `cells` text cells (1: 8 pixels, 2: 16 pixels) wide: a 16-pixel
// glyph in one cell has each pair of pixels merged, an 8-pixel glyph in two cells each
// pixel doubled. False (rows left empty) when the font has no glyph for ch.
bool glyph_rows_for_cells(char32_t ch, int cells, uint16_t rows[GLYPH_ROWS]);
