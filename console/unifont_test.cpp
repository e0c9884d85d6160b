#include "console/unifont.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace {

class Unifont : public testing::Test {
 protected:
  void TearDown() override { reset_unifont(); }
  ScratchDir dir_;
};

TEST_F(Unifont, ReadsGlyphsOfBothWidthsAndKeepsOnlyThoseOfTheScreen) {
  const std::string font = dir_.file("font.hex");
  write_bytes(font,
              // 'A', 8 pixels wide: row 0 is 80h (leftmost pixel), row 15 is 01h.
              "0041:80000000000000000000000000000001\n"
              // U+0100 has no Shift-JIS form: not kept.
              "0100:FF000000000000000000000000000000\n"
              // 'あ', 16 pixels wide: row 0 is 8001h; CR LF line end.
              "3042:8001000000000000000000000000000000000000000000000000000000000000\r\n"
              "broken line\n"
              "0042:123\n"
              // A second 'A': the first counts.
              "0041:FF00000000000000000000000000FFFF\n");
  std::string error;
  ASSERT_TRUE(load_unifont(font, &error)) << error;
  const FontGlyph* a = unifont_glyph(U'A');
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->width, 8);
  EXPECT_EQ(a->rows[0], 0x8000);
  EXPECT_EQ(a->rows[15], 0x0100);
  const FontGlyph* hiragana = unifont_glyph(U'あ');
  ASSERT_NE(hiragana, nullptr);
  EXPECT_EQ(hiragana->width, 16);
  EXPECT_EQ(hiragana->rows[0], 0x8001);
  EXPECT_EQ(unifont_glyph(0x0100), nullptr);
  EXPECT_EQ(unifont_glyph(U'B'), nullptr);

  // A glyph fitted to one or two cells: pixels merged in pairs, or doubled.
  uint16_t rows[GLYPH_ROWS];
  ASSERT_TRUE(glyph_rows_for_cells(U'あ', 1, rows));
  EXPECT_EQ(rows[0], 0x8100);  // pixels 0 and 15 -> 0 and 7
  ASSERT_TRUE(glyph_rows_for_cells(U'A', 2, rows));
  EXPECT_EQ(rows[0], 0xC000);
  EXPECT_EQ(rows[15], 0x0003);  // pixel 7 -> 14 and 15
  EXPECT_FALSE(glyph_rows_for_cells(U'B', 1, rows));
  EXPECT_EQ(rows[0], 0);
}

TEST_F(Unifont, MissingOrEmptyFontsGiveAMessage) {
  std::string error;
  EXPECT_FALSE(load_unifont(dir_.file("none.hex"), &error));
  EXPECT_NE(error.find("none.hex"), std::string::npos) << error;
  write_bytes(dir_.file("empty.hex"), std::string(5000, '\xff') + "\n0041:zz\n");
  EXPECT_FALSE(load_unifont(dir_.file("empty.hex"), &error));
  EXPECT_NE(error.find("no glyph"), std::string::npos) << error;
}

TEST_F(Unifont, TheInstalledFontHasTheScreensCharacters) {
  std::string error;
  ASSERT_TRUE(load_unifont(UNIFONT_JP_PATH, &error)) << error;
  for (char32_t ch : {U'A', U'ｱ', U'─', U'┌', U'漢', U'Ｔ', U'〓'})
    EXPECT_NE(unifont_glyph(ch), nullptr) << static_cast<unsigned>(ch);
  EXPECT_EQ(unifont_glyph(0x0100), nullptr);  // in the file, but no character of the screen
}

}  // namespace
