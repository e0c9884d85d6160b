#include "console/text_screen.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "console/headless_backend.h"
#include "text/sjis.h"

namespace {

uint16_t code_at(int column, int row) { return text_cell(column, row)->code; }
TextAttr attr_at(int column, int row) { return text_cell(column, row)->attr; }

// Cells whose attribute differs from the plain one, as cell numbers.
std::vector<int> coloured_cells() {
  std::vector<int> out;
  for (int i = 0; i < text_grid_rows() * TEXT_COLUMNS; ++i) {
    if (text_cells()[i].attr != PLAIN_ATTR) out.push_back(i);
  }
  return out;
}

TEST(TextScreen, DoubleByteCharacterTakesTwoCells) {
  HeadlessConsole console;
  put_string_at(1, 1,
                "\x82\xA0"
                "A");  // あ then A
  EXPECT_EQ(code_at(1, 1), 0x2204);
  EXPECT_EQ(code_at(2, 1), 0xA204);
  EXPECT_EQ(code_at(3, 1), 'A');
  EXPECT_EQ(attr_at(1, 1), PLAIN_ATTR);  // text never changes attributes
  EXPECT_EQ(console.row_text(1), "あA");
}

TEST(TextScreen, HalfWidthGraphicRowsTakeOneCell) {
  HeadlessConsole console;
  put_string_at(1, 1,
                "\x86\x9C"
                "x"
                "\x86\x9F"
                "y");
  EXPECT_EQ(code_at(1, 1), 0x7C0B);  // JIS 2B7Ch, one cell
  EXPECT_EQ(code_at(2, 1), 'x');
  EXPECT_EQ(code_at(3, 1), 0x210C);  // 869Fh is JIS 2C21h: two cells
  EXPECT_EQ(code_at(4, 1), 0xA10C);
  EXPECT_EQ(code_at(5, 1), 'y');
}

TEST(TextScreen, BrokenLeadBytes) {
  HeadlessConsole console;
  put_string_at(1, 2, "abc");
  put_string_at(1, 2, "\x82\x0D");  // lead byte then CR: one cell left as it was, then 0Dh
  EXPECT_EQ(code_at(1, 2), 'a');
  EXPECT_EQ(code_at(2, 2), 0x0D);
  EXPECT_EQ(code_at(3, 2), 'c');
  put_string_at(1, 3, "xy");
  put_string_at(1, 3, "z\x88");  // a lone lead byte at the end writes nothing
  EXPECT_EQ(code_at(1, 3), 'z');
  EXPECT_EQ(code_at(2, 3), 'y');
  put_string_at(1, 4,
                "\x81\x7F"
                "q");  // 7Fh is no trail byte
  EXPECT_EQ(code_at(1, 4), ' ');
  EXPECT_EQ(code_at(2, 4), 0x7F);
  EXPECT_EQ(code_at(3, 4), 'q');
}

TEST(TextScreen, OutputPastColumn80ContinuesOnTheNextRow) {
  HeadlessConsole console;
  put_string_at(1, 3, std::string(90, 'x').c_str());
  EXPECT_EQ(console.row_text(3), std::string(80, 'x'));
  EXPECT_EQ(console.row_text(4), std::string(10, 'x'));
  // A double-byte character at column 80 puts its right half into column 1 below.
  put_string_at(80, 6, "\x82\xA0");
  EXPECT_EQ(code_at(80, 6), 0x2204);
  EXPECT_EQ(code_at(1, 7), 0xA204);
}

TEST(TextScreen, WritesBeyondTheGridAreIgnored) {
  HeadlessConsole console;
  std::vector<TextCell> before(text_cells(), text_cells() + 25 * TEXT_COLUMNS);
  put_string_at(1, 26, "outside");
  put_string_at(1, 0, "above");  // cell -80: before the grid
  put_char_at(81, 25, 'x');      // the cell after the last one
  put_char_at(-5, -5, 'x');
  put_string_at(78, 25, "wrap past the end of the grid");
  fill_attributes(1, 26, 80, 30000, 2, 0);
  clear_area(-30000, -30000, -1, -1);
  EXPECT_EQ(text_cell(0, 1), nullptr);
  EXPECT_EQ(text_cell(81, 1), nullptr);
  EXPECT_EQ(text_cell(1, 26), nullptr);
  for (int i = 0; i < 25 * TEXT_COLUMNS - 3; ++i) {
    EXPECT_EQ(text_cells()[i].code, before[static_cast<size_t>(i)].code) << i;
    EXPECT_EQ(text_cells()[i].attr, before[static_cast<size_t>(i)].attr) << i;
  }
  EXPECT_EQ(console.row_text(25), std::string(77, ' ') + "wra");
}

TEST(TextScreen, AttributeFromColourAndKind) {
  HeadlessConsole console;
  struct Case {
    int colour, kind;
    TextAttr attr;
  } cases[] = {{7, 0, 0xE1}, {6, 6, 0xC7}, {2, 4, 0x45}, {7, 1, 0xE2},
               {5, 0, 0xA1}, {4, 8, 0x89}, {8, 0, 0x01}, {9, 4, 0x25}};
  for (const Case& c : cases) {
    fill_attributes(1, 1, 1, 1, c.colour, c.kind);
    EXPECT_EQ(attr_at(1, 1), c.attr) << c.colour << "," << c.kind;
  }
}

TEST(TextScreen, RectanglesInEitherOrder) {
  HeadlessConsole console;
  fill_attributes(80, 5, 1, 2, 2, 0);
  std::vector<int> backwards = coloured_cells();
  clear_area(1, 1, 80, 25);
  fill_attributes(1, 2, 80, 5, 2, 0);
  EXPECT_EQ(coloured_cells(), backwards);
  EXPECT_EQ(backwards.size(), 4u * 80u);
  EXPECT_EQ(backwards.front(), 80);

  clear_area(1, 1, 80, 25);
  fill_attributes(0, 0, 0, 0, 2, 0);
  EXPECT_EQ(coloured_cells(), std::vector<int>{0});

  // clear_area blanks text and attributes; a rectangle past column 80 runs on into the
  // next row, as consecutive cells.
  put_string_at(1, 10, std::string(160, 'z').c_str());
  fill_attributes(1, 10, 80, 11, 3, 0);
  clear_area(75, 10, 84, 10);
  EXPECT_EQ(console.row_text(10), std::string(74, 'z'));
  EXPECT_EQ(console.row_text(11), "    " + std::string(76, 'z'));
  EXPECT_EQ(attr_at(80, 10), PLAIN_ATTR);
  EXPECT_EQ(attr_at(4, 11), PLAIN_ATTR);
  EXPECT_EQ(attr_at(5, 11), 0x61);
}

TEST(TextScreen, SaveSlotHoldsOneRectangle) {
  HeadlessConsole console;
  put_string_at(1, 1, "first");
  fill_attributes(1, 1, 5, 1, 4, 0);
  ASSERT_NE(save_area(5, 1, 1, 1), 0);  // backwards, like any rectangle
  put_string_at(1, 1, "other");
  EXPECT_EQ(save_area(1, 2, 10, 3), 0);  // the slot is in use
  clear_area(1, 1, 80, 25);
  restore_area();
  EXPECT_EQ(console.row_text(1), "first");
  EXPECT_EQ(attr_at(5, 1), 0x81);
  EXPECT_EQ(attr_at(6, 1), PLAIN_ATTR);
  // The slot is empty again: a second restore does nothing, a new save works.
  clear_area(1, 1, 80, 25);
  restore_area();
  EXPECT_EQ(console.row_text(1), "");
  EXPECT_NE(save_area(0, 0, 0, 0), 0);
  put_char_at(1, 1, 'k');
  put_char_at(2, 1, 'k');
  restore_area();
  EXPECT_EQ(console.row_text(1), " k");
}

TEST(TextScreen, SaveWholeScreenAndOversizedRectangles) {
  HeadlessConsole console;
  put_string_at(1, 25, "last row");
  ASSERT_NE(save_area(1, 1, 80, 25), 0);
  clear_area(1, 1, 80, 25);
  restore_area();
  EXPECT_EQ(console.row_text(25), "last row");
  // Cells outside the grid are neither read nor written back.
  ASSERT_NE(save_area(70, 24, 90, 30), 0);
  restore_area();
  EXPECT_EQ(console.row_text(25), "last row");
  // No buffer that large: the slot stays empty.
  EXPECT_EQ(save_area(1, 1, 32767, 32767), 0);
  EXPECT_NE(save_area(1, 1, 2, 2), 0);
  restore_area();
}

std::tm fixed_time() {
  std::tm tm{};
  tm.tm_year = 96;
  tm.tm_mon = 2;
  tm.tm_mday = 5;
  tm.tm_hour = 9;
  tm.tm_min = 7;
  tm.tm_sec = 3;
  return tm;
}

TEST(TextScreen, DateAndClock) {
  HeadlessConsole console;
  set_local_time_source(fixed_time);
  fill_attributes(31, 2, 40, 2, 5, 0);
  draw_date(31, 2);
  draw_clock(42, 2);
  set_local_time_source(nullptr);
  EXPECT_EQ(console.row_text(2), std::string(30, ' ') + "1996/03/05 09:07:03");
  EXPECT_EQ(attr_at(31, 2), 0xA1);  // attributes untouched
  EXPECT_EQ(attr_at(42, 2), PLAIN_ATTR);
  // The real clock gives the same layout.
  draw_date(1, 3);
  draw_clock(12, 3);
  std::string row = console.row_text(3);
  ASSERT_EQ(row.size(), 19u);
  EXPECT_EQ(row[4], '/');
  EXPECT_EQ(row[7], '/');
  EXPECT_EQ(row[13], ':');
  EXPECT_EQ(row[16], ':');
}

TEST(TextScreen, CursorAndFunctionKeyLine) {
  HeadlessConsole console;
  move_cursor(0, 0);
  EXPECT_EQ(read_cursor(), 0x0101);
  move_cursor(80, 25);
  EXPECT_EQ(read_cursor(), 25 * 256 + 80);
  EXPECT_EQ(text_cursor_cell(), 24 * 80 + 79);
  move_cursor(200, 300);  // kept on the grid
  EXPECT_EQ(read_cursor(), 25 * 256 + 80);
  EXPECT_EQ(show_cursor(0), 0);
  EXPECT_FALSE(text_cursor_shown());
  show_cursor(1);
  EXPECT_TRUE(text_cursor_shown());
  show_function_key_line(0);
  EXPECT_FALSE(function_key_line_shown());
  show_function_key_line(1);
  EXPECT_TRUE(function_key_line_shown());
}

TEST(TextScreen, LineModes) {
  HeadlessConsole console({}, 40);
  EXPECT_EQ(get_text_lines(), 40);
  EXPECT_EQ(text_grid_rows(), 40);
  // The alternative mode: bit 0 of the line-mode byte.
  int saved = read_crt_mode();
  write_crt_mode(saved | CRT_MODE_20_LINES);
  EXPECT_EQ(get_text_lines(), 20);
  // Forcing the full line count and giving back what was shown before.
  enter_25_line_mode();
  EXPECT_EQ(get_text_lines(), 40);
  restore_line_mode();
  EXPECT_EQ(get_text_lines(), 20);
  write_crt_mode(saved);
  EXPECT_EQ(get_text_lines(), 40);
  enter_25_line_mode();
  restore_line_mode();
  EXPECT_EQ(get_text_lines(), 40);
}

TEST(TextScreen, BeepRingsTheBackendsBell) {
  HeadlessConsole console;
  beep();
  beep();
  EXPECT_EQ(console.bells(), 2);
}

TEST(TextScreen, WithoutBackendTheGridStillWorks) {
  EXPECT_EQ(installed_screen_backend(), nullptr);
  EXPECT_EQ(get_text_lines(), 25);
  put_string_at(1, 1, SJ("表").c_str());
  EXPECT_NE(code_at(1, 1), BLANK_CODE);
  beep();
  {
    HeadlessConsole console;  // a fresh grid
    EXPECT_EQ(code_at(1, 1), BLANK_CODE);
  }
}

}  // namespace
