// The frame every screen of the viewer shares: title row, clock row, header row with the
// file name, body area and the function-key panel on the last line; plus the small
// operations the screens use to write coloured text, move a highlight and switch the line
// mode. With the graphic layer (g_graphics) the frame is drawn on the graphic screen
// behind the text: raised and sunken bevels, filled panels and the large logo; without it,
// with box characters.
//
// Rows (L = g_screenLines): 1 title, 2 clock (the top border of the body box), 3 header,
// 4 rule or bottom of the header box, 5 to L - 2 content, L - 1 bottom border, L panel.
// Text-mode boxes are drawn with the single-byte semigraphic codes below; writing them
// changes only the character, never the attribute.
#pragma once

#include <cstdint>
#include <string_view>

// Semigraphic single-byte codes of the character set.
constexpr int BOX_HORIZONTAL = 0x95;
constexpr int BOX_VERTICAL = 0x96;
constexpr int BOX_TOP_LEFT = 0x9C;
constexpr int BOX_TOP_RIGHT = 0x9D;
constexpr int BOX_BOTTOM_LEFT = 0x9E;
constexpr int BOX_BOTTOM_RIGHT = 0x9F;
constexpr int BOX_LEFT_JOIN = 0x93;   // left end of a divider, joining a left edge
constexpr int BOX_RIGHT_JOIN = 0x92;  // right end of a divider, joining a right edge

// Highlight modes of toggle_highlight.
constexpr int HIGHLIGHT_REVERSE = 0;
constexpr int HIGHLIGHT_UNDERLINE = 1;

extern int g_outX, g_outY;          // where put_text writes next
extern int g_outColour, g_outAttr;  // colour (0-7) and add-on put_text colours with
extern int g_initialLines;          // text lines in use when the start-up state was recorded
extern uint8_t g_savedCrtMode;      // line-mode byte found at start-up

// The whole frame: rows 1 to L cleared, the title row, the body frame, all ten panel
// entries in their current state.
void draw_main_screen();
// Title row in g_titleColour with "<<< Ｔａｎｌｏｇ Ver 1.01 >>>" from column 7, then
// draw_body_frame.
void draw_text_title();
// The graphic screen cleared, the title bevels, the body panel, the logo in bold with its
// shadow, and row 1 in white with "<<<" and "Ver 1.01 >>>" beside the logo.
void draw_graphic_title();
// Raised frames around the title row's parts and the header.
void draw_title_bevels();
// The body area: raised (6, 58)-(635, 382), sunken (9, 61)-(632, 379), filled with 4.
void draw_body_panel();
// Rows 2 to L - 1 in g_lineColour, rows 5 to L - 1 cleared, then draw_text_frames, or
// with the graphic layer the body area emptied and drawn again (LOG_NIFTY and
// LOG_LYRIC: one sunken panel over the whole width). Drawn again whenever a log has been opened and
// after the reading screen.
void draw_body_frame();
// LOG_NIFTY and LOG_LYRIC: one box (1, 2)-(80, 4). Other kinds: a box (1, 2)-(80, L - 1)
// with a rule along row 4 joined to both sides.
void draw_text_frames();
// Colours the rectangle with g_lineColour and draws its edges and corners (a single row
// or column gets only its line).
void draw_text_box(int x1, int y1, int x2, int y2);
// Left join at x1, line from x1 + 1 to x2 - 1, right join at x2, on row y.
void draw_text_rule(int x1, int y, int x2);

void set_text_colour(int colour, int attr);
// put_text at (x, y).
void put_text_at(int x, int y, const char* text);
// Writes the Shift-JIS text at (g_outX, g_outY), colours its n bytes' cells with
// (g_outColour, g_outAttr) and advances g_outX by n (past column 80 to column 1 of the
// next row, past row g_initialLines back to row 1). An empty text changes nothing.
void put_text(const char* text);

// Puts the cursor at (x, y), then flips the reverse bit (mode 0) or the underline bit
// (mode 1) of the attribute of `width` cells from (x, y) on. Twice restores the row.
void toggle_highlight(int x, int y, int width, int mode);

// Row 3: "FileName:" at column 3 in g_infoColour and g_fileName (in its safe Shift-JIS
// form, shown_name_sjis; "(standard input)" for "-"; cut to the row) at column 12 in
// g_infoDataColour.
void show_file_name();
// A short Shift-JIS note on the log (the encoding it was read in), in brackets at the
// right end of row 3's name field, ending at column 65, over the end of a long name.
void show_file_note(std::string_view note);

// Output colour white; g_initialLines = the lines in use now.
void record_screen_state();
// Clears rows 1 to g_initialLines.
void clear_initial_screen();
// Records the line-mode byte for the alternative mode and for the exit.
void save_crt_mode();
// Switches to the alternative line mode (20 lines); the caller reads the new line count.
void set_alt_line_mode();
// Writes the recorded line-mode byte back: ends the alternative mode, and at exit.
void restore_crt_mode();
// Start-up of the screens: save_crt_mode; with the graphic layer, the graphic screen on,
// page 1 shown and drawn on with /@ (else page 0), palette entries 0-4 from g_palette.
void init_graphics();
