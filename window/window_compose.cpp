/*
 * Turns the text grid into an RGB picture in two steps: one reads the grid into a list of cell
 * looks, the other paints those looks over the graphic page. The grid is consulted only in the
 * first step, while the graphic view is fetched anew each time a background is laid. Each painted
 * cell gets its background first and its lit pixels after. An empty dirty list means the whole
 * picture, which is how the one-call composition uses it.
 */
#include "window/window_compose.h"

#include <algorithm>

#include "console/cell_glyphs.h"
#include "console/graphic_layer.h"
#include "console/unifont.h"

namespace {

constexpr size_t PICTURE_BYTES = static_cast<size_t>(640) * 400 * 3;
constexpr uint16_t ALL_CELL_PIXELS = 0xFF;

// The colours of the graphic's indexes as red, green, blue; false when no graphic shows.
bool graphic_colours(const GraphicLayerView*& view, uint8_t colours[GRAPHIC_COLOURS][3]) {
  view = graphic_layer_view();
  if (!view || !view->shown || !view->pixels) return false;
  // Palette levels run from 0 to 15, and 17 stretches them over the full byte: level 6 gives 102,
  // level 15 gives 255.
  for (int i = 0; i < GRAPHIC_COLOURS; ++i)
    for (int k = 0; k < 3; ++k)
      colours[i][k] = static_cast<uint8_t>((view->palette[i][k] & 0x0F) * 17);
  return true;
}

// The graphic behind the text (or black) in the rectangle of `width` x `height` pixels
// from (x0, y0).
void compose_background(int x0, int y0, int width, int height, std::vector<uint8_t>& rgb) {
  const GraphicLayerView* view = nullptr;
  uint8_t colours[GRAPHIC_COLOURS][3];
  const bool shown = graphic_colours(view, colours);
  for (int y = y0; y < y0 + height; ++y) {
    // One offset serves both buffers, since the page has one byte per pixel and the picture three.
    // For x0 = 8, y0 = 16 it is 16 * 640 + 8 = 10248, so output starts at byte 30744.
    const size_t first = static_cast<size_t>(y) * GRAPHIC_WIDTH + static_cast<size_t>(x0);
    uint8_t* out = rgb.data() + first * 3;
    // Black has to be written out, because in a partial redraw the buffer still holds the old
    // character's pixels.
    if (!shown) {
      std::fill(out, out + static_cast<size_t>(width) * 3, uint8_t{0});
      continue;
    }
    const uint8_t* in = view->pixels + first;
    for (int x = 0; x < width; ++x, out += 3) {
      const uint8_t* c = colours[in[x] & 0x0F];
      out[0] = c[0];
      out[1] = c[1];
      out[2] = c[2];
    }
  }
}

// The pixel rows of one cell (bit 7 the leftmost pixel) from its half of the glyph.
struct CellPixels {
  // Sized for the taller cell and zeroed, so the rows above and below a centred glyph stay empty.
  uint16_t rows[ALT_CELL_HEIGHT] = {};
};

// Writes only the set bits and leaves clear ones as they are, so the background must already be in
// place.
void draw_cell(std::vector<uint8_t>& rgb, int column, int row, int height, const CellPixels& pixels,
               Rgb8 colour) {
  const int x0 = column * CELL_WIDTH;
  const int y0 = row * height;
  for (int r = 0; r < height; ++r) {
    const unsigned bits = pixels.rows[r];
    if (!bits) continue;
    uint8_t* p =
        rgb.data() + (static_cast<size_t>(y0 + r) * GRAPHIC_WIDTH + static_cast<size_t>(x0)) * 3;
    for (int k = 0; k < CELL_WIDTH; ++k, p += 3) {
      if (!(bits & (0x80u >> k))) continue;
      p[0] = colour.r;
      p[1] = colour.g;
      p[2] = colour.b;
    }
  }
}

// The glyph of a character over `cells` cells; a character the font lacks is an
// outlined box, so that something shows.
void glyph_of(char32_t ch, int cells, uint16_t glyph[GLYPH_ROWS]) {
  // A space without a glyph stays blank instead of becoming a box.
  if (glyph_rows_for_cells(ch, cells, glyph) || ch == U' ') return;
  for (int r = 0; r < GLYPH_ROWS; ++r) glyph[r] = 0;
  // A single-cell glyph sits in the high byte, so 0x7E00 lights pixels 1 to 6 of 8. The
  // double-width 0x7FFE lights 1 to 14 of 16.
  const uint16_t full = cells == 2 ? 0x7FFE : 0x7E00;
  const uint16_t sides = cells == 2 ? 0x4002 : 0x4200;
  glyph[2] = glyph[13] = full;
  for (int r = 3; r < 13; ++r) glyph[r] = sides;
}

// Draws the character part of one cell (its graphic is drawn already).
void compose_cell(const CellLook& look, int column, int row, int height,
                  std::vector<uint8_t>& rgb) {
  const TextAttr attr = look.attr;
  // Leaving here also skips reverse and the cursor, so a hidden cell shows neither.
  if (!(attr & ATTR_VISIBLE)) return;
  // Centres the glyph: (20 - 16) / 2 = 2 rows down in the tall cell, 0 in the normal one.
  const int top = (height - CELL_HEIGHT) / 2;
  CellPixels px;
  if (look.character_on) {
    uint16_t glyph[GLYPH_ROWS] = {};
    glyph_of(look.ch, look.cells, glyph);
    // Half 0 takes the high byte of the glyph row and half 1 the low byte.
    for (int r = 0; r < GLYPH_ROWS; ++r)
      px.rows[top + r] = static_cast<uint16_t>((glyph[r] >> (look.half == 0 ? 8 : 0)) & 0xFF);
    // Underline and vertical line belong to the character here, so they vanish with it in the off
    // phase of a blink.
    if (attr & ATTR_UNDERLINE) px.rows[top + GLYPH_ROWS - 1] = ALL_CELL_PIXELS;
    if (attr & ATTR_VERTICAL_LINE)
      for (int r = 0; r < height; ++r) px.rows[r] |= 0x80;
  }
  // Comes after the glyph and its lines so that they are inverted too, and outside the blink test
  // so that a reversed cell keeps a solid block in the off phase.
  if (attr & ATTR_REVERSE)
    for (int r = 0; r < height; ++r) px.rows[r] = static_cast<uint16_t>(~px.rows[r] & 0xFF);
  // Toggling after the reverse keeps the cursor visible on a reversed cell, where it appears as a
  // gap in the block.
  if (look.cursor) {
    px.rows[top + GLYPH_ROWS - 2] ^= ALL_CELL_PIXELS;
    px.rows[top + GLYPH_ROWS - 1] ^= ALL_CELL_PIXELS;
  }
  draw_cell(rgb, column, row, height, px, text_colour_rgb(attr >> ATTR_COLOUR_SHIFT));
}

}  // namespace

Rgb8 text_colour_rgb(int index) {
  // Only the low three bits count, so callers may pass higher bits along. Index 6 sets red and
  // green, which is yellow.
  return Rgb8{static_cast<uint8_t>(index & 2 ? 255 : 0), static_cast<uint8_t>(index & 4 ? 255 : 0),
              static_cast<uint8_t>(index & 1 ? 255 : 0)};
}

bool grid_has_blinking_cells() {
  const int rows = shown_text_rows();
  const TextCell* cells = text_cells();
  for (int i = 0; i < rows * TEXT_COLUMNS; ++i) {
    const TextAttr a = cells[i].attr;
    // A hidden cell draws nothing in either phase, so its blink bit does not count.
    if ((a & ATTR_BLINK) && (a & ATTR_VISIBLE)) return true;
  }
  return false;
}

int cell_height_for_rows(int rows) {
  return rows == ALT_TEXT_LINES ? ALT_CELL_HEIGHT : CELL_HEIGHT;
}

void read_cell_looks(bool blink_on, std::vector<CellLook>& looks) {
  const int rows = shown_text_rows();
  looks.resize(static_cast<size_t>(rows) * TEXT_COLUMNS);
  // No cell has index -1, so a cursor that is off matches none.
  const int cursor = text_cursor_shown() ? text_cursor_cell() : -1;
  for (int row = 0; row < rows; ++row) {
    const TextCell* line = text_cells() + static_cast<size_t>(row) * TEXT_COLUMNS;
    for_each_row_glyph(line, [&](const RowGlyph& g) {
      for (int half = 0; half < g.cells; ++half) {
        const int cell = row * TEXT_COLUMNS + g.column + half;
        CellLook& look = looks[static_cast<size_t>(cell)];
        look.ch = g.ch;
        look.cells = static_cast<uint8_t>(g.cells);
        look.half = static_cast<uint8_t>(half);
        // Each half takes the attribute of its own cell, so the two halves of a wide character can
        // differ in colour.
        look.attr = line[g.column + half].attr;
        look.cursor = cell == cursor;
        look.character_on = !(look.attr & ATTR_BLINK) || blink_on;
      }
    });
  }
}

void compose_window_cells(const std::vector<CellLook>& looks, const std::vector<uint8_t>& dirty,
                          std::vector<uint8_t>& rgb) {
  // With a full-size buffer this changes nothing, and a partial redraw relies on that to keep the
  // cells it skips.
  rgb.resize(PICTURE_BYTES);
  const int shown_rows = static_cast<int>(looks.size()) / TEXT_COLUMNS;
  const int height = cell_height_for_rows(shown_rows);
  // Keeps drawing inside the picture: 400 / 16 allows 25 rows, 400 / 20 allows 20.
  const int rows = std::min(shown_rows, GRAPHIC_HEIGHT / height);
  const bool all = dirty.empty();
  if (all) compose_background(0, 0, GRAPHIC_WIDTH, GRAPHIC_HEIGHT, rgb);
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < TEXT_COLUMNS; ++column) {
      const size_t cell = static_cast<size_t>(row * TEXT_COLUMNS + column);
      if (!all && !dirty[cell]) continue;
      // Laying the graphic again erases the cell's previous character. A full redraw has done this
      // for the whole picture already.
      if (!all) compose_background(column * CELL_WIDTH, row * height, CELL_WIDTH, height, rgb);
      compose_cell(looks[cell], column, row, height, rgb);
    }
}

void compose_window_picture(bool blink_on, std::vector<uint8_t>& rgb) {
  std::vector<CellLook> looks;
  read_cell_looks(blink_on, looks);
  compose_window_cells(looks, {}, rgb);
}
