#include "console/cell_glyphs.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "console/headless_backend.h"
#include "console/text_screen.h"

namespace {

TEST(CellGlyphs, JisToUnicode) {
  struct Case {
    int j1, j2;
    char32_t ch;
  } cases[] = {
      {0x24, 0x22, U'あ'}, {0x30, 0x21, U'亜'}, {0x21, 0x21, U'\u3000'},
      {0x21, 0x40, U'＼'},  // CP932 forms of the symbols
      {0x21, 0x41, U'～'}, {0x21, 0x5D, U'－'}, {0x28, 0x21, U'─'},
      {0x2D, 0x21, U'①'},  {0x2D, 0x62, U'№'},  // NEC row 13
      {0x7C, 0x71, U'ⅰ'},                       // NEC-selected IBM extensions
      {0x22, 0x2F, 0},                          // unassigned
      {0x20, 0x21, 0},     {0x21, 0x7F, 0},     // outside the table
  };
  for (const Case& c : cases)
    EXPECT_EQ(jis_to_unicode(c.j1, c.j2), c.ch) << std::hex << c.j1 << " " << c.j2;
}

TEST(CellGlyphs, SingleBytes) {
  struct Case {
    unsigned byte;
    char32_t ch;
  } cases[] = {
      {'A', U'A'},
      {0x95, U'─'},
      {0x96, U'│'},
      {0x9C, U'┌'},
      {0x9D, U'┐'},
      {0x9E, U'└'},
      {0x9F, U'┘'},
      {0x93, U'├'},
      {0x92, U'┤'},
      {0xB1, U'ｱ'},
      {0xDF, U'ﾟ'},
      {0xA1, U'｡'},
      {0x00, U'\u2400'},
      {0x1B, U'\u241B'},
      {0x7F, U'\u2421'},
      {0x88, U'█'},
      {0xFD, PLACEHOLDER_NARROW},
  };
  for (const Case& c : cases) EXPECT_EQ(single_byte_to_unicode(c.byte), c.ch) << c.byte;
}

// Every code of 80h-9Fh shows some character, one cell wide.
TEST(CellGlyphs, SemigraphicsAreAllDrawn) {
  for (unsigned b = 0x80; b < 0xA0; ++b) {
    char32_t ch = single_byte_to_unicode(b);
    EXPECT_TRUE(ch >= 0x2500 && ch < 0x25A0) << b;
  }
}

TEST(CellGlyphs, RowsAsShown) {
  HeadlessConsole console;
  put_string_at(1, 1,
                "\x86\x9C"
                "F1"
                "\x86\x9D");  // key-cap ends
  EXPECT_EQ(console.row_text(1), "[F1]");
  put_string_at(1, 2, "\x85\x40\x85\x60\x85\x9F\x86\x40");  // rows 9, 10, 11
  EXPECT_EQ(console.row_text(2), "!A｡ﾅ");
  put_string_at(1, 3, "\x82\xA0\x87\x40");  // あ①
  EXPECT_EQ(console.row_text(3), "あ①");
  // Boxes of the single-byte semigraphics.
  const int box[] = {0x9C, 0x95, 0x9D, 0x93, 0x92, 0x9E, 0x96, 0x9F};
  for (int i = 0; i < 8; ++i) put_char_at(1 + i, 4, box[i]);
  EXPECT_EQ(console.row_text(4), "┌─┐├┤└│┘");
  // A half without its partner, and a double-byte code without a character.
  put_string_at(1, 5, "\x82\xA0\x82\xA0");
  put_char_at(2, 5, 'x');
  EXPECT_EQ(console.row_text(5), " x\xE3\x81\x82");  // a blank, x, あ
  put_string_at(1, 6, "\x81\xAD");                   // JIS 222Fh has no character
  EXPECT_EQ(console.row_text(6), "〓");
  // A double-byte character split over two rows shows its halves as blanks, as does a
  // half cut off by a window drawn over its partner.
  put_string_at(80, 7, "\x82\xA0");
  EXPECT_EQ(console.row_text(7), "");  // rows are read without their trailing blanks
  EXPECT_EQ(console.row_text(8), "");
  put_string_at(1, 10,
                "ab\x82\xA0"
                "cd");
  clear_area(4, 10, 10, 10);
  EXPECT_EQ(console.row_text(10), "ab");
  // Hidden cells are blank, keeping their width.
  put_string_at(1, 9,
                "\x82\xA0"
                "b");
  fill_attributes(1, 9, 2, 9, 7, 1);
  EXPECT_EQ(console.row_text(9), "  b");
}

// The vendor rows of CP932 show as they are spoken: NEC-selected IBM extensions (EDh-EEh)
// and IBM extensions (FAh-FCh), each a double-byte character over two cells; the
// user-defined rows F0h-F9h have no character.
TEST(CellGlyphs, VendorRowsOnTheGrid) {
  HeadlessConsole console;
  const struct {
    const char* sjis;
    const char* shown;
  } cases[] = {
      {"\xED\x40", "纊"}, {"\xED\x9F", "忞"}, {"\xEE\xEF", "ⅰ"},  {"\xEE\xFC", "＂"},
      {"\xFA\x40", "ⅰ"},  {"\xFA\x55", "￤"}, {"\xFA\x5C", "纊"}, {"\xFB\xFC", "髙"},
      {"\xFC\x4B", "黑"}, {"\xF0\x40", "〓"},
  };
  int row = 1;
  for (const auto& c : cases) {
    put_string_at(1, row, (std::string(c.sjis) + "z").c_str());
    const std::string expected = std::string(c.shown) + "z";
    EXPECT_EQ(console.row_text(row).substr(0, expected.size()), expected) << c.shown;
    EXPECT_EQ(text_cell(3, row)->code, 'z') << c.shown;  // two cells, then z
    ++row;
  }
}

// The one-cell rows: 9 the ASCII characters, 10 the half-width katakana and from 2A60h
// the half-width hiragana, which row 11 continues to ん (shown as the katakana of the same
// sound: no terminal font has half-width hiragana), then the key-cap ends.
TEST(CellGlyphs, OneCellRows) {
  HeadlessConsole console;
  put_string_at(1, 1,
                "\x85\x40\x85\x9E\x85\x9F\x85\xDD\x85\xDE\x85\xDF\x85\xFC\x86\x40"
                "\x86\x57\x86\x58\x86\x59\x86\x9C\x86\x9D");
  EXPECT_EQ(console.row_text(1).substr(0, 42), "!~｡ﾟｦｧﾄﾅﾜﾝ\xEF\xBF\xBD[]");
  EXPECT_EQ(text_cell(14, 1)->code, BLANK_CODE);  // thirteen codes, one cell each
}

TEST(CellGlyphs, RowGlyphLayout) {
  HeadlessConsole console;
  put_string_at(1, 1, "a\x82\xA0z");
  std::vector<RowGlyph> glyphs;
  for_each_row_glyph(text_cell(1, 1), [&glyphs](const RowGlyph& g) { glyphs.push_back(g); });
  ASSERT_EQ(glyphs.size(), 79u);  // a, あ over two cells, z, 76 blanks
  EXPECT_EQ(glyphs[1].column, 1);
  EXPECT_EQ(glyphs[1].cells, 2);
  EXPECT_EQ(glyphs[1].ch, U'あ');
  EXPECT_EQ(glyphs[2].column, 3);
  EXPECT_EQ(glyphs[2].ch, U'z');
}

}  // namespace
