// The graphic screen behind the text: two pages of 640 x 400 pixels, each pixel a colour
// index 0-15, one page shown (the display page) and one drawn on (the draw page), and a
// palette of 16 entries of red, green and blue levels 0-15.
//
// Two colour modes: the 16-colour mode with the loadable palette (graphics_on selects
// it) and the fixed 8-colour mode of the system (restore_digital_palette returns to it),
// where index n shows DEFAULT_PALETTE's colour of n. The layer lends the shown page and
// the shown colours to the console (console/graphic_layer.h), where a window composes
// the text over them; a terminal shows none of it.
//
// As on the hardware, values are not checked: a page is taken by its bit 0, a palette
// index and a level by their low four bits.
#pragma once

#include <cstdint>

#include "console/graphic_layer.h"

constexpr int GRAPHIC_PAGES = 2;
// Row words of the drawing primitives: 40 words of 16 pixels a row.
constexpr int ROW_WORDS = GRAPHIC_WIDTH / 16;

struct PaletteLevels {
  int red, green, blue;
};

// Index bit 0 is blue, bit 1 green, bit 2 red; bit 3 changes nothing.
extern const PaletteLevels DEFAULT_PALETTE[GRAPHIC_COLOURS];

// Shows the graphic screen in the 16-colour mode.
void graphics_on();
// Stops showing it; the pages keep their pixels.
void graphics_off();
void set_display_page(int page);
void set_draw_page(int page);
// Sets the rows 0-399 (lines 0) or 0-199 (lines non-zero) of the draw page to colour 0.
void clear_graphics(int lines);
void set_palette(int index, int red, int green, int blue);
void load_default_palette();
// Loads DEFAULT_PALETTE into the 16 entries, then switches to the 8-colour mode.
void restore_digital_palette();

// Sets the pixels of `mask` (bit 15 = the word's leftmost pixel) in word `word` (0-39) of
// row y of the draw page to `colour`; the others stay. Out-of-range rows and words are
// ignored. The one way the drawing primitives write.
void write_row_mask(int y, int word, uint16_t mask, int colour);

// What the layer holds, for the screens' tests and the window.
int graphic_pixel(int page, int x, int y);  // -1 outside the page
int display_page();
int draw_page();
bool graphics_shown();
bool digital_palette_mode();
PaletteLevels palette_entry(int index);

// Everything back to the state before graphics_on: empty pages, page 0 shown and drawn
// on, DEFAULT_PALETTE, 8-colour mode, not shown; the view is lent to the console again.
void reset_graphic_screen();
