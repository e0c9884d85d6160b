/*
 * Builds a frame in two layers: the graphic page, or black, fills the whole buffer first, then
 * each visible text cell is painted over it. A cell's pixels are gathered as one bit mask per row,
 * changed by its attributes and the cursor, and only then written in the cell's colour. Clear bits
 * write nothing, which is how the background survives around the characters.
 */
#include "console/window_compose.h"

#include <algorithm>

#include "console/cell_glyphs.h"
#include "console/graphic_layer.h"
#include "console/unifont.h"

namespace {

constexpr size_t PICTURE_BYTES = static_cast<size_t>(640) * 400 * 3;
constexpr uint16_t ALL_CELL_PIXELS = 0xFF;

// The graphic behind the text, or black.
void compose_background(std::vector<uint8_t>& rgb) {
  const GraphicLayerView* view = graphic_layer_view();
  if (!view || !view->shown || !view->pixels) {
    std::fill(rgb.begin(), rgb.end(), uint8_t{0});
    return;
  }
  uint8_t colours[GRAPHIC_COLOURS][3];
  // Widens a 4-bit palette level to 8 bits: 15 becomes 255 and 8 becomes 136.
  for (int i = 0; i < GRAPHIC_COLOURS; ++i)
    for (int k = 0; k < 3; ++k) colours[i][k] = static_cast<uint8_t>((view->palette[i][k] & 0x0F) * 17);
  const size_t n = static_cast<size_t>(GRAPHIC_WIDTH) * GRAPHIC_HEIGHT;
  for (size_t p = 0; p < n; ++p) {
    const uint8_t* c = colours[view->pixels[p] & 0x0F];
    rgb[3 * p] = c[0];
    rgb[3 * p + 1] = c[1];
    rgb[3 * p + 2] = c[2];
  }
}

// The pixel rows of one cell (bit 7 the leftmost pixel) from its half of the glyph.
struct CellPixels {
  uint16_t rows[ALT_CELL_HEIGHT] = {};
};

void draw_cell(std::vector<uint8_t>& rgb, int column, int row, int height,
               const CellPixels& pixels, Rgb8 colour) {
  const int x0 = column * CELL_WIDTH;
  const int y0 = row * height;
  for (int r = 0; r < height; ++r) {
    const unsigned bits = pixels.rows[r];
    if (!bits) continue;
    uint8_t* p = rgb.data() + (static_cast<size_t>(y0 + r) * GRAPHIC_WIDTH + static_cast<size_t>(x0)) * 3;
    for (int k = 0; k < CELL_WIDTH; ++k, p += 3) {
      if (!(bits & (0x80u >> k))) continue;
      p[0] = colour.r;
      p[1] = colour.g;
      p[2] = colour.b;
    }
  }
}

}  // namespace

// Only the low three bits count, so higher bits left in the index do no harm. Index 5 has bits 1
// and 4 set and gives blue plus green, cyan.
Rgb8 text_colour_rgb(int index) {
  return Rgb8{static_cast<uint8_t>(index & 2 ? 255 : 0), static_cast<uint8_t>(index & 4 ? 255 : 0),
              static_cast<uint8_t>(index & 1 ? 255 : 0)};
}

bool grid_has_blinking_cells() {
  const int rows = shown_text_rows();
  const TextCell* cells = text_cells();
  for (int i = 0; i < rows * TEXT_COLUMNS; ++i) {
    // A hidden cell is never drawn, so its blink bit cannot change the picture.
    const TextAttr a = cells[i].attr;
    if ((a & ATTR_BLINK) && (a & ATTR_VISIBLE)) return true;
  }
  return false;
}

void compose_window_picture(bool blink_on, std::vector<uint8_t>& rgb) {
  rgb.resize(PICTURE_BYTES);
  compose_background(rgb);
  const int shown_rows = shown_text_rows();
  const int height = shown_rows == ALT_TEXT_LINES ? ALT_CELL_HEIGHT : CELL_HEIGHT;
  const int top = (height - CELL_HEIGHT) / 2;
  // Keeps draw_cell, which checks no bounds, inside the buffer: 400 pixel rows hold 25 cells of 16
  // or 20 cells of 20.
  const int rows = std::min(shown_rows, GRAPHIC_HEIGHT / height);
  // No cell has index -1, so a hidden cursor matches none.
  const int cursor = text_cursor_shown() ? text_cursor_cell() : -1;
  for (int row = 0; row < rows; ++row) {
    const TextCell* line = text_cells() + static_cast<size_t>(row) * TEXT_COLUMNS;
    for_each_row_glyph(line, [&](const RowGlyph& g) {
      uint16_t glyph[GLYPH_ROWS];
      if (!glyph_rows_for_cells(g.ch, g.cells, glyph) && g.ch != U' ') {
        // No glyph in the font: an outlined box, so that something shows.
        for (int r = 0; r < GLYPH_ROWS; ++r) glyph[r] = 0;
        const uint16_t full = g.cells == 2 ? 0x7FFE : 0x7E00;
        const uint16_t sides = g.cells == 2 ? 0x4002 : 0x4200;
        glyph[2] = glyph[13] = full;
        for (int r = 3; r < 13; ++r) glyph[r] = sides;
      }
      for (int half = 0; half < g.cells; ++half) {
        const int column = g.column + half;
        // Each half of a double-width character follows the attributes of its own cell.
        const TextAttr attr = line[column].attr;
        if (!(attr & ATTR_VISIBLE)) continue;
        CellPixels px;
        const bool character_on = !(attr & ATTR_BLINK) || blink_on;
        if (character_on) {
          // The high byte is the left or only half, the low byte the right: 0x7FFE splits into
          // 0x7F and 0xFE.
          for (int r = 0; r < GLYPH_ROWS; ++r)
            px.rows[top + r] = static_cast<uint16_t>((glyph[r] >> (half == 0 ? 8 : 0)) & 0xFF);
          if (attr & ATTR_UNDERLINE) px.rows[top + GLYPH_ROWS - 1] = ALL_CELL_PIXELS;
          if (attr & ATTR_VERTICAL_LINE)
            for (int r = 0; r < height; ++r) px.rows[r] |= 0x80;
        }
        // Must follow the blink, underline and line steps, so that an empty mask becomes a full
        // block.
        if (attr & ATTR_REVERSE)
          for (int r = 0; r < height; ++r) px.rows[r] = static_cast<uint16_t>(~px.rows[r] & 0xFF);
        if (row * TEXT_COLUMNS + column == cursor) {
          // Inverting after the reverse step keeps the cursor visible on a solid block too.
          px.rows[top + GLYPH_ROWS - 2] ^= ALL_CELL_PIXELS;
          px.rows[top + GLYPH_ROWS - 1] ^= ALL_CELL_PIXELS;
        }
        draw_cell(rgb, column, row, height, px, text_colour_rgb(attr >> ATTR_COLOUR_SHIFT));
      }
    });
  }
}
