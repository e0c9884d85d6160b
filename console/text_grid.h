// The cell grid behind the text screen: 80 columns, row after row, one TextCell per
// cell. The operations of console/text_screen.h write it; backends present it; tests
// read it. The grid has as many rows as the backend shows (at least 25); positions
// outside the grid are never touched.
//
// This header is free of names that clash with <curses.h>, so a backend can include it.
#pragma once

#include <cstdint>

using TextAttr = uint8_t;

// One cell: the character code (single byte: the byte itself; double-byte: JIS left half
// j2 * 256 + (j1 - 20h), right half the same | 8000h) and its attribute.
struct TextCell {
  uint16_t code;
  TextAttr attr;
};

constexpr int TEXT_COLUMNS = 80;
constexpr int MIN_TEXT_ROWS = 25;
constexpr int ALT_TEXT_LINES = 20;  // lines shown in the alternative (20-line) mode

// TextAttr bits.
constexpr TextAttr ATTR_VISIBLE = 0x01;  // 0 hides the character
constexpr TextAttr ATTR_BLINK = 0x02;
constexpr TextAttr ATTR_REVERSE = 0x04;
constexpr TextAttr ATTR_UNDERLINE = 0x08;
constexpr TextAttr ATTR_VERTICAL_LINE = 0x10;
constexpr int ATTR_COLOUR_SHIFT = 5;   // bits 5-7: colour index (1 blue, 2 red, 4 green)
constexpr TextAttr PLAIN_ATTR = 0xE1;  // white, visible, no effects
constexpr uint16_t BLANK_CODE = 0x0020;

// Bit 0 of the line-mode byte (read_crt_mode): the alternative 20-line mode is on.
constexpr uint8_t CRT_MODE_20_LINES = 0x01;

// Rows of the grid.
int text_grid_rows();
// The cell at (column, row), both from 1, or nullptr when it is outside the grid. Writing
// through the pointer is allowed (the highlight flips attribute bits this way); the next
// presentation shows it.
TextCell* text_cell(int column, int row);
// All cells, text_grid_rows() * TEXT_COLUMNS of them.
const TextCell* text_cells();

// The grid's cursor: cell number ((row - 1) * 80 + column - 1) and whether it is shown.
int text_cursor_cell();
bool text_cursor_shown();
// Rows the display shows now: 20 in the alternative line mode, else every row of the grid.
int shown_text_rows();
// The state of the function-key line (kept; a terminal has none to show).
bool function_key_line_shown();

// Resizes the grid to `rows` (at least MIN_TEXT_ROWS) and resets the whole screen state:
// blank cells with PLAIN_ATTR, cursor at (1, 1) shown, empty save slot, 25-line mode.
// Called when a backend is installed.
void reset_text_screen(int rows);
