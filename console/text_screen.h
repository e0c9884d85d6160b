// The text screen: an 80-column grid of cells, each a character code and an attribute,
// written directly (no console output path, no scrolling). Text and attributes are
// separate layers: writing text never changes an attribute and setting attributes never
// changes text. Output past column 80 continues in column 1 of the next row; cells beyond
// the grid are ignored. Positions count from 1; rectangles are (x1, y1, x2, y2), both
// ends inclusive, given in either order. The grid itself is in console/text_grid.h; a
// backend (console/screen_backend.h) presents it when the program waits for a key.
#pragma once

#include <ctime>

#include "console/text_grid.h"

// Lines shown: 20 in the alternative line mode, else the grid's rows (25 or more).
int get_text_lines();
// Makes the screen show its full line count, remembering the mode to give back;
// restore_line_mode gives back the line count that was shown before.
void enter_25_line_mode();
void restore_line_mode();
// The line-mode byte: bit 0 (CRT_MODE_20_LINES) selects the alternative 20-line mode.
// The reading screen's alternative mode reads it, sets bit 0 and writes it back; writing
// the byte read before restores the previous mode.
int read_crt_mode();
void write_crt_mode(int mode);

// Cell code := code (one byte, high byte 0); the attribute stays.
void put_char_at(int column, int row, int code);
// Writes the NUL-terminated Shift-JIS string's cells from (column, row) on. A double-byte
// character (lead bytes 81h-9Fh, E0h-FCh: the CP932 vendor rows F0h-FCh too) takes two
// cells (one for JIS rows 9-11); a lead byte with an invalid trail byte
// leaves one cell unchanged; a lead byte right before the NUL is dropped.
void put_string_at(int column, int row, const char* text);
// Every cell of the rectangle gets attribute low 8 bits of (colour * 32 + 1 + kind).
void fill_attributes(int x1, int y1, int x2, int y2, int colour, int kind);
// Every cell of the rectangle gets code 0020h and attribute E1h.
void clear_area(int x1, int y1, int x2, int y2);
// Copies the rectangle's codes and attributes into the one save slot. Returns non-zero
// when saved, 0 when the slot is in use already or no buffer could be had.
int save_area(int x1, int y1, int x2, int y2);
// Writes the saved cells back where they came from and empties the slot (nothing when
// the slot is empty).
void restore_area();

// Non-zero shows the console's function-key line, 0 hides it (the state is kept).
void show_function_key_line(int flag);
// Non-zero shows the text cursor, 0 hides it. Returns 0.
int show_cursor(int flag);
// Puts the cursor at (column, row); a 0 column or row is taken as 1.
void move_cursor(int column, int row);
// Where the cursor is: row * 256 + column (from 1).
int read_cursor();

// Today's date as "YYYY/MM/DD" (10 cells) and the time as "HH:MM:SS" (8 cells), local
// time, written like put_string_at (attributes unchanged).
void draw_date(int column, int row);
void draw_clock(int column, int row);
// The clock the two read; nullptr (the default) is the system's local time. Tests and
// screen fixtures set a fixed time.
using LocalTimeSource = std::tm (*)();
void set_local_time_source(LocalTimeSource source);

// Sounds the bell once.
void beep();
