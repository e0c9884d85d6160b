/*
 * Keeps the text screen in memory as one run of cells, with its cursor, line mode and single save
 * slot in variables shared by the functions here. Writers turn (column, row) into a linear cell
 * number and check that number, not the column, against the grid, which is why output past column
 * 80 runs on into the next row. Rectangles are put in order first and then walked as runs of
 * cells. reset_text_screen changes the row count and the grid together, since the bounds checks
 * rely on the two agreeing.
 */
#include "console/text_screen.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

#include "console/screen_backend.h"
#include "text/sjis.h"

namespace {

std::vector<TextCell> g_grid(static_cast<size_t>(MIN_TEXT_ROWS) * TEXT_COLUMNS,
                             TextCell{BLANK_CODE, PLAIN_ATTR});
int g_rows = MIN_TEXT_ROWS;
int g_cursorCell = 0;
bool g_cursorShown = true;
bool g_functionKeyLine = true;
int g_crtMode = 0;
int g_rememberedCrtMode = 0;
LocalTimeSource g_timeSource = nullptr;

// Date and clock templates, overwritten in place.
char g_dateText[] = "0000/00/00";
char g_clockText[] = "00:00:00";

// Saved cells: more than this many (a screen is a few thousand) cannot be had.
constexpr long long MAX_SAVED_CELLS = 1 << 20;

int total_cells() { return g_rows * TEXT_COLUMNS; }

// Cell number of (column, row); may lie outside the grid.
long long cell_number(long long column, long long row) {
  return (row - 1) * TEXT_COLUMNS + (column - 1);
}

// The bounds check of the text writers. Both ends matter, as a row of 0 gives a negative number;
// (81, 1) is cell 80 and lands at (1, 2).
void set_code(long long cell, uint16_t code) {
  if (cell >= 0 && cell < total_cells()) g_grid[static_cast<size_t>(cell)].code = code;
}

// A rectangle after normalisation: x1 <= x2, y1 <= y2, zero coordinates taken as 1.
struct Rect {
  long long x1, y1, x2, y2;
  long long width() const { return x2 - x1 + 1; }
  long long height() const { return y2 - y1 + 1; }
};

// Swapping comes before the zero rule, and the order x1 <= x2 survives it: 5 and 0 become 0 and 5,
// then 1 and 5.
Rect normalise(int x1, int y1, int x2, int y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  Rect r{x1, y1, x2, y2};
  if (r.x1 == 0) r.x1 = 1;
  if (r.y1 == 0) r.y1 = 1;
  if (r.x2 == 0) r.x2 = 1;
  if (r.y2 == 0) r.y2 = 1;
  return r;
}

// Calls f(cell) for every cell of the rectangle that lies in the grid, row by row. Rows
// are runs of `width` consecutive cells, so a rectangle past column 80 continues on the
// next row, as on the original screen.
template <typename F>
void for_each_cell(const Rect& r, F f) {
  long long total = total_cells();
  for (long long y = r.y1; y <= r.y2; ++y) {
    long long start = cell_number(r.x1, y);
    // Row starts only grow, so no later row can reach the grid either.
    if (start >= total) break;
    // Clips the run at both ends: a start of -3 with width 5 leaves cells 0 and 1.
    long long lo = std::max(start, 0LL);
    long long hi = std::min(start + r.width(), total);
    for (long long c = lo; c < hi; ++c) f(static_cast<size_t>(c));
  }
}

// The one save slot: codes and attributes of a rectangle, and where it came from.
struct TextSaveSlot {
  // Owned by the slot; non-null also marks it as in use. Freed by restore_area or
  // reset_text_screen.
  TextCell* cells = nullptr;  // none when empty
  Rect rect{1, 1, 1, 1};
};
TextSaveSlot g_textSaveSlot;

}  // namespace

int text_grid_rows() { return g_rows; }

// Unlike the writers, this does not wrap: column 81 gives nullptr. A reset may reallocate the
// grid, so don't keep the pointer across one.
TextCell* text_cell(int column, int row) {
  if (column < 1 || column > TEXT_COLUMNS || row < 1 || row > g_rows) return nullptr;
  return &g_grid[static_cast<size_t>(cell_number(column, row))];
}

const TextCell* text_cells() { return g_grid.data(); }
int text_cursor_cell() { return g_cursorCell; }
bool text_cursor_shown() { return g_cursorShown; }
bool function_key_line_shown() { return g_functionKeyLine; }

int shown_text_rows() { return (g_crtMode & CRT_MODE_20_LINES) ? ALT_TEXT_LINES : g_rows; }

void reset_text_screen(int rows) {
  g_rows = std::max(rows, MIN_TEXT_ROWS);
  g_grid.assign(static_cast<size_t>(g_rows) * TEXT_COLUMNS, TextCell{BLANK_CODE, PLAIN_ATTR});
  g_cursorCell = 0;
  g_cursorShown = true;
  g_functionKeyLine = true;
  g_crtMode = 0;
  g_rememberedCrtMode = 0;
  delete[] g_textSaveSlot.cells;
  g_textSaveSlot = TextSaveSlot{};
}

int get_text_lines() { return shown_text_rows(); }

// Remembers one level only, so calls do not nest: a second one before the restore would remember
// the bit already cleared.
void enter_25_line_mode() {
  g_rememberedCrtMode = g_crtMode;
  g_crtMode &= ~CRT_MODE_20_LINES;
}

// Only ever sets the bit; if the remembered mode had it clear, the current mode stays as it is.
void restore_line_mode() {
  if (g_rememberedCrtMode & CRT_MODE_20_LINES) g_crtMode |= CRT_MODE_20_LINES;
}

int read_crt_mode() { return g_crtMode; }
void write_crt_mode(int mode) { g_crtMode = mode & 0xFF; }

void put_char_at(int column, int row, int code) {
  set_code(cell_number(column, row), static_cast<uint16_t>(code & 0xFF));
}

// `pending` means that `lead` waits for its trail byte. `cell` advances even outside the grid, so
// the rest of the string keeps its place.
void put_string_at(int column, int row, const char* text) {
  if (!text) return;
  long long cell = cell_number(column, row);
  bool pending = false;
  unsigned lead = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    unsigned b = *p;
    if (pending) {
      pending = false;
      unsigned j1 = 0, j2 = 0;
      if (sjis_to_jis(lead, b, &j1, &j2)) {
        unsigned row_code = j1 - 0x20;
        uint16_t left = static_cast<uint16_t>(j2 * 256 + row_code);
        set_code(cell++, left);
        // JIS rows 9 to 11 take a single cell. Otherwise the right half follows: 82A0h has row 4
        // and gives 2204h, then A204h.
        if (row_code < 9 || row_code > 11) set_code(cell++, static_cast<uint16_t>(left | 0x8000));
        continue;
      }
      // An invalid trail byte: the cell of the broken character stays as it was, and the
      // byte is taken afresh.
      ++cell;
    }
    if (is_double_byte_first(static_cast<unsigned char>(b))) {
      pending = true;
      lead = b;
    } else {
      set_code(cell++, static_cast<uint16_t>(b));
    }
  }
}

void fill_attributes(int x1, int y1, int x2, int y2, int colour, int kind) {
  // `kind` is added, not ORed: colour 6 with kind 6 gives 192 + 7 = C7h, but an odd kind carries
  // out of bit 0 and hides the text (7 and 1 give E2h). Colour 8 wraps to 01h.
  TextAttr attr = static_cast<TextAttr>((colour * 32 + 1 + kind) & 0xFF);
  for_each_cell(normalise(x1, y1, x2, y2), [attr](size_t c) { g_grid[c].attr = attr; });
}

void clear_area(int x1, int y1, int x2, int y2) {
  for_each_cell(normalise(x1, y1, x2, y2), [](size_t c) {
    g_grid[c] = TextCell{BLANK_CODE, PLAIN_ATTR};
  });
}

int save_area(int x1, int y1, int x2, int y2) {
  if (g_textSaveSlot.cells) return 0;
  Rect r = normalise(x1, y1, x2, y2);
  long long count = r.width() * r.height();
  if (count <= 0 || count > MAX_SAVED_CELLS) return 0;
  TextCell* cells = new (std::nothrow) TextCell[static_cast<size_t>(count)];
  if (!cells) return 0;
  long long total = total_cells();
  long long i = 0;
  for (long long y = r.y1; y <= r.y2; ++y) {
    for (long long x = 0; x < r.width(); ++x, ++i) {
      long long c = cell_number(r.x1, y) + x;
      // Cells outside the grid are stored as blanks, so that index i stays in step with
      // restore_area's identical walk.
      cells[i] =
          (c >= 0 && c < total) ? g_grid[static_cast<size_t>(c)] : TextCell{BLANK_CODE, PLAIN_ATTR};
    }
  }
  g_textSaveSlot.cells = cells;
  g_textSaveSlot.rect = r;
  return 1;
}

void restore_area() {
  if (!g_textSaveSlot.cells) return;
  // A reference into the slot, so the slot may be reset only after the loop.
  const Rect& r = g_textSaveSlot.rect;
  long long total = total_cells();
  long long i = 0;
  for (long long y = r.y1; y <= r.y2; ++y) {
    for (long long x = 0; x < r.width(); ++x, ++i) {
      long long c = cell_number(r.x1, y) + x;
      if (c >= 0 && c < total) g_grid[static_cast<size_t>(c)] = g_textSaveSlot.cells[i];
    }
  }
  delete[] g_textSaveSlot.cells;
  g_textSaveSlot = TextSaveSlot{};
}

void show_function_key_line(int flag) { g_functionKeyLine = flag != 0; }

int show_cursor(int flag) {
  g_cursorShown = flag != 0;
  return 0;
}

void move_cursor(int column, int row) {
  if (column == 0) column = 1;
  if (row == 0) row = 1;
  // The cursor stays on the grid, whatever the caller asks for.
  column = std::clamp(column, 1, TEXT_COLUMNS);
  row = std::clamp(row, 1, g_rows);
  g_cursorCell = static_cast<int>(cell_number(column, row));
}

int read_cursor() {
  // Undoes cell_number: cell 1999 is row 1999 / 80 + 1 = 25, column 1999 % 80 + 1 = 80.
  int row = g_cursorCell / TEXT_COLUMNS + 1;
  int column = g_cursorCell % TEXT_COLUMNS + 1;
  return row * 256 + column;
}

namespace {

std::tm local_now() {
  if (g_timeSource) return g_timeSource();
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm;
}

// Writes exactly two characters and no NUL, which keeps the template's separators and terminator
// intact.
void put_two_digits(char* at, int value) {
  value = std::clamp(value, 0, 99);
  at[0] = static_cast<char>('0' + value / 10);
  at[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

void set_local_time_source(LocalTimeSource source) { g_timeSource = source; }

void draw_date(int column, int row) {
  std::tm tm = local_now();
  char year[16];
  std::snprintf(year, sizeof year, "%04d", std::clamp(tm.tm_year + 1900, 0, 9999));
  // Copies the four digits without snprintf's NUL, which would overwrite the '/' at index 4 and
  // cut the date short.
  for (int i = 0; i < 4; ++i) g_dateText[i] = year[i];
  put_two_digits(g_dateText + 5, tm.tm_mon + 1);
  put_two_digits(g_dateText + 8, tm.tm_mday);
  put_string_at(column, row, g_dateText);
}

void draw_clock(int column, int row) {
  std::tm tm = local_now();
  // The offsets 0, 3 and 6 step over the colons at 2 and 5.
  put_two_digits(g_clockText, tm.tm_hour);
  put_two_digits(g_clockText + 3, tm.tm_min);
  put_two_digits(g_clockText + 6, tm.tm_sec);
  put_string_at(column, row, g_clockText);
}

void beep() {
  if (ScreenBackend* b = installed_screen_backend()) b->ring_bell();
}
