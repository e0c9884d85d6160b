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

// The colour of text colour index 0-7 (1 blue, 2 red, 4 green), as red, green, blue.
struct Rgb8 {
  uint8_t r, g, b;
};
Rgb8 text_colour_rgb(int index);

// Composes the current grid, cursor, line mode and graphic view into `rgb` (resized to
// 640 x 400 x 3). `blink_on`: the blink phase in which blinking cells show.
void compose_window_picture(bool blink_on, std::vector<uint8_t>& rgb);

// True when some shown cell blinks (the picture then changes with the phase).
bool grid_has_blinking_cells();
