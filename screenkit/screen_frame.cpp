/*
 * Draws the shared frame and the header row, and keeps the text output position and the line-mode
 * byte that other calls rely on. draw_main_screen clears the text rows, then goes by g_graphics to
 * the graphic or the text title, and both continue into the body area before the panel is drawn.
 * Coloured text goes through set_text_colour and put_text, which share g_outX, g_outY, g_outColour
 * and g_outAttr, so each write starts where the last one stopped. record_screen_state and
 * save_crt_mode must run before the functions that use the values they record.
 */
#include "screenkit/screen_frame.h"

#include <cstring>
#include <string>

#include "console/text_screen.h"
#include "graphics/drawing.h"
#include "graphics/graphic_screen.h"
#include "logopen/log_state.h"
#include "screenkit/bevels.h"
#include "screenkit/key_panel.h"
#include "settings/display_mode.h"
#include "settings/settings.h"
#include "text/file_name.h"
#include "text/input_file.h"
#include "text/sjis.h"

int g_outX = 1;
int g_outY = 1;
int g_outColour = 7;
int g_outAttr = 0;
int g_initialLines = 25;
uint8_t g_savedCrtMode = 0;

namespace {

// The file name runs from column 12 to column 79 of row 3.
constexpr int FILE_NAME_COLUMN = 12;
constexpr int FILE_NAME_WIDTH = 79 - FILE_NAME_COLUMN + 1;

// A settings colour packs two values in decimal: the units are the colour, the rest the add-on
// attribute. 16 gives colour 6 with attribute 1.
void fill_with_code(int colour_code, int x1, int y1, int x2, int y2) {
  fill_attributes(x1, y1, x2, y2, colour_code % 10, colour_code / 10);
}

}  // namespace

void draw_main_screen() {
  clear_area(1, 1, 80, g_screenLines);
  if (g_graphics)
    draw_graphic_title();
  else
    draw_text_title();
  draw_panel();
}

void draw_text_title() {
  fill_with_code(g_titleColour, 1, 1, 80, 1);
  put_string_at(7, 1, SJ("<<< Ｔａｎｌｏｇ Ver 1.01 >>>").c_str());
  draw_body_frame();
}

void draw_graphic_title() {
  clear_graphics(0);
  draw_title_bevels();
  draw_body_panel();
  // The logo twice: a colour-1 shadow, then the letters three pixels left and one up.
  const char* logo = SJ("Ｔａｎｌｏｇ").c_str();
  draw_big_text(logo, 84, 2, BIG_TEXT_BOLD | 1);
  draw_big_text(logo, 81, 1, BIG_TEXT_BOLD | 3);
  fill_attributes(1, 1, 80, 1, 7, 0);
  // The logo lies behind the twenty blanks.
  put_string_at(7, 1, "<<<                    Ver 1.01 >>>");
}

void draw_title_bevels() {
  draw_raised(7, 1, 25, 17);
  draw_raised(30, 1, 609, 17);
  draw_raised(614, 1, 632, 17);
  draw_raised(7, 31, 632, 49);
}

void draw_body_panel() {
  draw_raised(6, 58, 635, 382);
  draw_sunken(9, 61, 632, 379);
  fill_box(10, 62, 631, 378, 4);
}

// Row 1 is left alone, so the body can be redrawn under a title that stays. Which frame appears
// depends on g_kind at the time of the call.
void draw_body_frame() {
  const int last = g_screenLines;
  fill_with_code(g_lineColour, 1, 2, 80, last - 1);
  clear_area(1, 5, 80, last - 1);
  if (!g_graphics) {
    draw_text_frames();
    return;
  }
  // The two panel shapes differ in size, so the whole area is blanked first; otherwise edges of
  // the wider one would remain around the narrower one after g_kind changes.
  fill_box(0, 51, 639, 382, 0);
  if (g_kind == LOG_NIFTY || g_kind == LOG_LYRIC) {
    draw_sunken(0, 51, 639, 382);
    fill_box(0, 52, 639, 381, 4);
  } else {
    draw_body_panel();
  }
}

void draw_text_frames() {
  if (g_kind == LOG_NIFTY || g_kind == LOG_LYRIC) {
    draw_text_box(1, 2, 80, 4);
    return;
  }
  draw_text_box(1, 2, 80, g_screenLines - 1);
  // The rule has to follow the box: the joins replace the vertical edge characters already written
  // at columns 1 and 80 of row 4.
  for (int x = 2; x <= 79; ++x) put_char_at(x, 4, BOX_HORIZONTAL);
  put_char_at(1, 4, BOX_LEFT_JOIN);
  put_char_at(80, 4, BOX_RIGHT_JOIN);
}

void draw_text_box(int x1, int y1, int x2, int y2) {
  fill_with_code(g_lineColour, x1, y1, x2, y2);
  if (x1 != x2) {
    for (int x = x1 + 1; x <= x2 - 1; ++x) {
      put_char_at(x, y1, BOX_HORIZONTAL);
      put_char_at(x, y2, BOX_HORIZONTAL);
    }
  }
  if (y1 != y2) {
    for (int y = y1 + 1; y <= y2 - 1; ++y) {
      put_char_at(x1, y, BOX_VERTICAL);
      put_char_at(x2, y, BOX_VERTICAL);
    }
  }
  // Corners need both a width and a height; a single row or column keeps its end cells as they
  // were.
  if (x1 != x2 && y1 != y2) {
    put_char_at(x1, y1, BOX_TOP_LEFT);
    put_char_at(x2, y1, BOX_TOP_RIGHT);
    put_char_at(x1, y2, BOX_BOTTOM_LEFT);
    put_char_at(x2, y2, BOX_BOTTOM_RIGHT);
  }
}

void draw_text_rule(int x1, int y, int x2) {
  put_char_at(x1, y, BOX_LEFT_JOIN);
  for (int x = x1 + 1; x <= x2 - 1; ++x) put_char_at(x, y, BOX_HORIZONTAL);
  put_char_at(x2, y, BOX_RIGHT_JOIN);
}

void set_text_colour(int colour, int attr) {
  g_outColour = colour;
  g_outAttr = attr;
}

void put_text_at(int x, int y, const char* text) {
  g_outX = x;
  g_outY = y;
  put_text(text);
}

// One byte counts as one cell, which holds for Shift-JIS because a double-byte character fills
// two. "FileName:" written at column 3 covers columns 3 to 11 and leaves g_outX at 12.
void put_text(const char* text) {
  put_string_at(g_outX, g_outY, text);
  const int n = static_cast<int>(std::strlen(text));
  if (n > 0) fill_attributes(g_outX, g_outY, g_outX + n - 1, g_outY, g_outColour, g_outAttr);
  g_outX += n;
  if (g_outX > 80) {
    g_outX = 1;
    ++g_outY;
  }
  if (g_outY > g_initialLines) g_outY = 1;
}

void toggle_highlight(int x, int y, int width, int mode) {
  move_cursor(x, y);
  const TextAttr bit = mode == HIGHLIGHT_REVERSE ? ATTR_REVERSE : ATTR_UNDERLINE;
  // The cells are consecutive: a run past column 80 goes on in the next row.
  const int first = (y - 1) * TEXT_COLUMNS + (x - 1);
  for (int k = 0; k < width; ++k) {
    const int cell = first + k;
    // With 80 columns, width 4 from (79, 3) starts at cell 238 and flips columns 79 and 80 of row
    // 3, then 1 and 2 of row 4. Cells for which text_cell returns null are passed over.
    TextCell* c = text_cell(cell % TEXT_COLUMNS + 1, cell / TEXT_COLUMNS + 1);
    if (c) c->attr ^= bit;
  }
}

void show_file_name() {
  clear_area(2, 3, 79, 3);
  set_text_colour(g_infoColour % 10, g_infoColour / 10);
  put_text_at(3, 3, "FileName:");
  char shown[FILE_NAME_WIDTH + 2];
  std::string name = shown_name_sjis(shown_input_name(g_fileName));
  std::strncpy(shown, name.c_str(), FILE_NAME_WIDTH + 1);
  // strncpy writes no terminator when the name fills all 69 bytes it may copy.
  shown[FILE_NAME_WIDTH + 1] = '\0';
  cut_to_width(shown, FILE_NAME_WIDTH);
  set_text_colour(g_infoDataColour % 10, g_infoDataColour / 10);
  put_text_at(FILE_NAME_COLUMN, 3, shown);
}

// Call it after show_file_name, which clears row 3 and would wipe the note. A five-byte note
// becomes seven with its brackets and starts at column 59.
void show_file_note(std::string_view note) {
  if (note.empty()) return;
  constexpr int LAST_COLUMN = 65;
  std::string shown = "[";
  shown += note.substr(0, LAST_COLUMN - FILE_NAME_COLUMN - 3);
  shown += ']';
  const int column = LAST_COLUMN + 1 - static_cast<int>(shown.size());
  set_text_colour(g_infoDataColour % 10, g_infoDataColour / 10);
  clear_area(column - 1, 3, LAST_COLUMN, 3);
  put_text_at(column, 3, shown.c_str());
}

void record_screen_state() {
  set_text_colour(7, 0);
  g_initialLines = get_text_lines();
}

void clear_initial_screen() { clear_area(1, 1, 80, g_initialLines); }

void save_crt_mode() { g_savedCrtMode = static_cast<uint8_t>(read_crt_mode()); }

// The bit is added to the recorded byte, not the current mode, so repeated calls write the same
// value.
void set_alt_line_mode() { write_crt_mode(g_savedCrtMode | CRT_MODE_20_LINES); }

void restore_crt_mode() { write_crt_mode(g_savedCrtMode); }

// The mode byte is saved before the early return because line-mode switching needs it without the
// graphic layer too.
void init_graphics() {
  save_crt_mode();
  if (!g_graphics) return;
  graphics_on();
  const int page = g_atMode ? 1 : 0;
  set_display_page(page);
  set_draw_page(page);
  for (int i = 0; i < PALETTE_ENTRIES; ++i)
    set_palette(i, g_palette[i][0], g_palette[i][1], g_palette[i][2]);
}
