// The drawing primitives of the graphic screen: single-colour lines, filled boxes and
// large characters. All drawing goes to the draw page (graphics/graphic_screen.h) and
// only sets pixels to the given colour; nothing reads pixels back.
//
// Lines and boxes share one check: nothing is drawn for a colour outside 0-15, x1 > 639,
// x2 < 0, y1 > 399 or y2 < 0 ((x1, y1) taken as the low corner, (x2, y2) as the high
// one); then the end points are clamped to the screen (x1, y1 up to 0, x2 down to 639, y2
// down to 399), which is not a clipping of the line's path. A row is 40 words of 16
// pixels and a run along it is written as masks over those words.
#pragma once

#include <array>
#include <cstdint>

// Pixels from (x1, y1) to (x2, y2), both included: a run along a row or a column, or
// Bresenham's line with |major| + 1 pixels.
void draw_line(int x1, int y1, int x2, int y2, int colour);
// Every pixel of the rectangle, both corners included.
void fill_box(int x1, int y1, int x2, int y2, int colour);

// Draw flags of draw_big_text: bits 0-3 the colour, BIG_TEXT_BOLD thickens the strokes.
constexpr int BIG_TEXT_BOLD = 0x10;

// Draws each double-byte character of the Shift-JIS text as a 16 x 16 glyph, the first
// with its top-left pixel at (x, y), each next one 16 pixels to the right, until a first
// byte 00h. Set pixels take the colour, the others stay. Pixels off the screen are not
// drawn. Single-byte characters must not be passed: they are taken as half of a pair.
void draw_big_text(const char* text, int x, int y, int flags);

// The 16 rows of the glyph of a double-byte Shift-JIS character (lead, trail): bit 15 of
// each row the leftmost pixel. All zero for a pair without a character or glyph.
using KanjiGlyph = std::array<uint16_t, 16>;
KanjiGlyph fetch_kanji_glyph(unsigned lead, unsigned trail);

// A glyph row in bold: every pixel also sets its left neighbour, and a pixel in the
// leftmost column sets the rightmost one (r OR r rotated left by one pixel).
uint16_t bold_row(uint16_t row);

// Mask of the positions `from` to 15 of a row word (position 0 is the leftmost pixel,
// bit 15); from 0 to 16, the last one empty.
uint16_t mask_from(int from);
