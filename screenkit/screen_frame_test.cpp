/*
 * Checks the screen's frame, title, clock, file name row, highlighting and text output by drawing
 * into a test screen and reading back characters, codes and attribute bytes. Each test makes its
 * own ScreenFixture, sets g_kind where the frame depends on it, calls the drawing functions and
 * then inspects cells by column and row, both counted from 1. The expected attributes follow one
 * pattern: the colour shifted left by five, plus the mode bits, plus 1.
 */
#include "screenkit/screen_frame.h"

#include <gtest/gtest.h>

#include "screenkit/clock_row.h"
#include "tests/screen_fixture.h"

namespace {

TEST(ScreenFrame, TextFrameForKzLog) {
  ScreenFixture f;
  g_kind = LOG_KZ;
  g_fileName = "logs/サンプル.kzd";
  draw_main_screen();
  update_clock();
  show_file_name();

  EXPECT_EQ(f.row(1), "      <<< Ｔａｎｌｏｇ Ver 1.01 >>>");
  // Colour 5 with mode 4 gives 5 << 5 | 4 | 1 = 0xA5.
  EXPECT_EQ(attr_at(1, 1), 0xA5);  // TITLE_COLOR 45
  EXPECT_EQ(code_at(1, 2), BOX_TOP_LEFT);
  EXPECT_EQ(code_at(80, 2), BOX_TOP_RIGHT);
  EXPECT_EQ(code_at(30, 2), BOX_HORIZONTAL);
  EXPECT_EQ(code_at(35, 2), '/');  // the date from column 31
  EXPECT_EQ(code_at(44, 2), ':');  // the time from column 42
  EXPECT_EQ(code_at(50, 2), BOX_HORIZONTAL);
  EXPECT_EQ(attr_at(31, 2), 0xA1);  // INFO_DATA_COLOR 5
  EXPECT_EQ(f.row(3),
            "│ FileName:logs/サンプル.kzd                                                   │");
  EXPECT_EQ(attr_at(3, 3), 0xE1);  // INFO_COLOR 7
  EXPECT_EQ(attr_at(12, 3), 0xA1);
  EXPECT_EQ(code_at(1, 4), BOX_LEFT_JOIN);
  EXPECT_EQ(code_at(40, 4), BOX_HORIZONTAL);
  EXPECT_EQ(code_at(80, 4), BOX_RIGHT_JOIN);
  EXPECT_EQ(code_at(1, 12), BOX_VERTICAL);
  EXPECT_EQ(code_at(80, 12), BOX_VERTICAL);
  EXPECT_EQ(attr_at(1, 12), 0x81);  // LINE_COLOR 4: green
  EXPECT_EQ(code_at(1, 24), BOX_BOTTOM_LEFT);
  EXPECT_EQ(code_at(80, 24), BOX_BOTTOM_RIGHT);
  EXPECT_EQ(f.row(25).substr(0, 12), "      File  ");
}

TEST(ScreenFrame, NiftyAndLyricFrameOnlyTheHeader) {
  for (int kind : {LOG_NIFTY, LOG_LYRIC}) {
    ScreenFixture f;
    g_kind = kind;
    draw_main_screen();
    // Row 4 closes the box with corners here, where the KZ frame has joins leading on to row 24.
    EXPECT_EQ(code_at(1, 4), BOX_BOTTOM_LEFT);
    EXPECT_EQ(code_at(80, 4), BOX_BOTTOM_RIGHT);
    for (int row = 5; row <= 24; ++row) EXPECT_EQ(f.row(row), "") << row;
    EXPECT_EQ(attr_at(1, 12), PLAIN_ATTR);
  }
}

TEST(ScreenFrame, LongFileNameIsCutWithoutSplittingACharacter) {
  ScreenFixture f;
  g_kind = LOG_KZ;
  draw_main_screen();
  g_fileName = std::string(67, 'a') + "漢字";
  show_file_name();
  // The name starts in column 12, so 67 letters end in column 78. One cell is left before the
  // border, too few for the two-cell 漢, and it stays blank.
  EXPECT_EQ(f.row(3), "│ FileName:" + std::string(67, 'a') + " │");
  EXPECT_EQ(code_at(79, 3), ' ');
}

// Control characters of the name are shown as stand-ins; the colours of the row stay.
TEST(ScreenFrame, FileNameRowShowsControlCharactersAsStandIns) {
  ScreenFixture f;
  g_kind = LOG_KZ;
  draw_main_screen();
  g_fileName = "log/\x1b]0;T\x07\x1b[31m\n.kzd";
  show_file_name();
  EXPECT_EQ(f.row(3), "│ FileName:log/^[]0;T^G^[[31m^J.kzd" + std::string(44, ' ') + "│");
  // The name takes 24 cells once each control character has become two, so columns 12 to 35 are
  // compared.
  for (int col = 12; col < 12 + 24; ++col) EXPECT_EQ(attr_at(col, 3), attr_at(12, 3)) << col;
}

TEST(ScreenFrame, ToggleHighlightTwiceRestores) {
  ScreenFixture f;
  fill_attributes(1, 7, 80, 7, 3, 0);
  // The third argument is a width: 78 cells from column 2 end at column 79, leaving columns 1 and
  // 80 alone.
  toggle_highlight(2, 7, 78, HIGHLIGHT_REVERSE);
  EXPECT_EQ(attr_at(1, 7), 0x61);
  EXPECT_EQ(attr_at(2, 7), 0x65);
  EXPECT_EQ(attr_at(79, 7), 0x65);
  EXPECT_EQ(attr_at(80, 7), 0x61);
  // The cell index counts from 0: six full rows, then column 2.
  EXPECT_EQ(text_cursor_cell(), 6 * 80 + 1);
  toggle_highlight(2, 7, 78, HIGHLIGHT_REVERSE);
  for (int x = 1; x <= 80; ++x) EXPECT_EQ(attr_at(x, 7), 0x61);
  toggle_highlight(1, 7, 80, HIGHLIGHT_UNDERLINE);
  EXPECT_EQ(attr_at(80, 7), 0x69);
}

TEST(ScreenFrame, PutTextColoursAndAdvances) {
  ScreenFixture f;
  set_text_colour(2, 4);
  put_text_at(79, 5, "");
  EXPECT_EQ(g_outX, 79);
  EXPECT_EQ(attr_at(79, 5), PLAIN_ATTR);
  put_text_at(78, 5, "abcd");  // past column 80: on to the next row
  EXPECT_EQ(attr_at(78, 5), 0x45);
  EXPECT_EQ(attr_at(80, 5), 0x45);
  EXPECT_EQ(attr_at(1, 6), 0x45);
  // The text wraps after column 80 and "d" lands in column 1 of row 6, yet the output column
  // expected afterwards is 1.
  EXPECT_EQ(g_outX, 1);
  EXPECT_EQ(g_outY, 6);
  put_text_at(70, g_initialLines, std::string(11, 'x').c_str());
  // Eleven characters from column 70 end exactly in column 80; the output row then goes round to
  // 1.
  EXPECT_EQ(g_outY, 1);
}

TEST(ScreenFrame, AlternativeLineModeAndBack) {
  ScreenFixture f;
  set_alt_line_mode();
  EXPECT_EQ(get_text_lines(), 20);
  restore_crt_mode();
  EXPECT_EQ(get_text_lines(), 25);
}

}  // namespace
