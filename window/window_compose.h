// The picture of the window: the text grid composed over the shown graphic page
// (console/graphic_layer.h), 640 x 400 pixels of red, green and blue.
//
// A text cell is 8 pixels wide and 16 high (20 in the alternative line mode, the glyph
// two pixels down in it). Character pixels take the cell's colour (the eight colours of
// the attribute bits, at full strength) and cover the graphic; everywhere else the
// graphic shows through, so a blank cell shows the graphic behind it. Reverse swaps the
// two over the whole cell, underline is the glyph's last row, the vertical-line
// attribute the cell's left column, a blinking cell shows no character (a reversed one
// only its block) in the off half of each second, a hidden cell shows nothing. The
// cursor, when shown, is the last two glyph rows of its cell.
#pragma once

#include <cstdint>
#include <vector>

#include "console/text_grid.h"

constexpr int CELL_WIDTH = 8;
constexpr int CELL_HEIGHT = 16;
constexpr int ALT_CELL_HEIGHT = 20;
// One blink phase lasts this long; a blinking cell shows on in the first.
constexpr int BLINK_PHASE_MS = 500;

// What one cell shows over the graphic behind it: two cells with the same look are
// drawn alike, so a picture is brought up to date by drawing again the cells whose look
// (or graphic) changed.
struct CellLook {
  char32_t ch = U' ';        // the character over the cell
  uint8_t cells = 1;         // the cells it covers: 2 for a double-width character
  uint8_t half = 0;          // which of them this cell is
  TextAttr attr = 0;         // the cell's own attribute
  bool cursor = false;       // the cursor is on the cell and shown
  bool character_on = true;  // false for a blinking cell in the off phase
  bool operator==(const CellLook&) const = default;
};

// The height in pixels of the cells when `rows` rows are shown.
int cell_height_for_rows(int rows);

// The looks of the shown cells (shown_text_rows() x 80, row after row) from the grid.
void read_cell_looks(bool blink_on, std::vector<CellLook>& looks);

// Draws the cells of `looks` (shown_text_rows() x 80) whose `dirty` entry is not 0, each
// over the graphic of its own area, into `rgb` (640 x 400 x 3, as composed before);
// every cell, and the graphic past the last row, when `dirty` is empty.
void compose_window_cells(const std::vector<CellLook>& looks, const std::vector<uint8_t>& dirty,
                          std::vector<uint8_t>& rgb);

// The colour of text colour index 0-7 (1 blue, 2 red, 4 green), as red, green, blue.
struct Rgb8 {
  uint8_t r, g, b;
};
Rgb8 text_colour_rgb(int index);

// Composes the current grid, cursor, line mode and graphic view into `rgb` (resized to
// 640 x 400 x 3), every cell. `blink_on`: the blink phase in which blinking cells show.
void compose_window_picture(bool blink_on, std::vector<uint8_t>& rgb);

// True when some shown cell blinks (the picture then changes with the phase).
bool grid_has_blinking_cells();
