/*
 * Checks lines, boxes, bold rows and large characters by drawing them into the page buffers and
 * reading the pixels back with graphic_pixel. A line or box test collects every pixel that is not
 * colour 0 into a set and compares it with a set built by plain loops or with its expected size
 * and ends, so an extra pixel fails as a lost one does. The expected characters come from
 * fetch_kanji_glyph itself, so those tests cover position, colour and bolding rather than the
 * shapes. All drawing shares one global screen, so it must be reset between pictures that are
 * compared separately.
 */
#include "graphics/drawing.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <utility>

#include "graphics/graphic_screen.h"
#include "text/sjis.h"

namespace {

using Pixel = std::pair<int, int>;  // x, y
using Pixels = std::set<Pixel>;

// Every pixel of the draw page that is not colour 0.
Pixels set_pixels(int page = 0) {
  Pixels p;
  for (int y = 0; y < GRAPHIC_HEIGHT; ++y)
    for (int x = 0; x < GRAPHIC_WIDTH; ++x)
      if (graphic_pixel(page, x, y) != 0) p.insert({x, y});
  return p;
}

// Both ends are included, as in draw_line, but `from` must not exceed `to`: the reversed run
// yields an empty set.
Pixels row_run(int y, int from, int to) {
  Pixels p;
  for (int x = from; x <= to; ++x) p.insert({x, y});
  return p;
}

// Takes sorted corners only, unlike fill_box, so the far-corner case passes (30, 10)-(20, 5) to
// fill_box and (20, 5)-(30, 10) here.
Pixels box(int x1, int y1, int x2, int y2) {
  Pixels p;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) p.insert({x, y});
  return p;
}

// Pages, palette and page selection outlast a test, so they are reset on both sides of it; a test
// that leaves page 1 as the draw page would otherwise redirect the next one's drawing.
class Drawing : public testing::Test {
 protected:
  void SetUp() override { reset_graphic_screen(); }
  void TearDown() override { reset_graphic_screen(); }
};

struct DrawCase {
  const char* name;
  // Held as a callable so that the drawing happens after the loop's reset and not while the table
  // is being built.
  std::function<void()> draw;
  Pixels expected;
};

TEST_F(Drawing, LinesAndBoxesSetExactlyTheirPixels) {
  // The low-corner check runs before the ends are swapped. So 100 to 3 draws the whole run, while
  // 700 to 100 draws nothing although part of it lies on the screen. The run from 15 to 48 touches
  // four words: the last pixel of word 0, all of words 1 and 2, and the first pixel of word 3.
  const DrawCase cases[] = {
      {"one pixel", [] { draw_line(10, 5, 10, 5, 7); }, {{10, 5}}},
      {"right to left", [] { draw_line(100, 20, 3, 20, 7); }, row_run(20, 3, 100)},
      {"starts beyond the right edge", [] { draw_line(700, 10, 100, 10, 7); }, {}},
      {"clamped to the row", [] { draw_line(-5, 10, 700, 10, 7); }, row_run(10, 0, 639)},
      {"one word, both masks", [] { fill_box(17, 3, 30, 3, 7); }, row_run(3, 17, 30)},
      {"word edges", [] { fill_box(16, 4, 31, 4, 7); }, row_run(4, 16, 31)},
      {"across words", [] { draw_line(15, 6, 48, 6, 7); }, row_run(6, 15, 48)},
      {"colour 16", [] { fill_box(0, 0, 639, 399, 16); }, {}},
      {"colour -1", [] { fill_box(0, 0, 639, 399, -1); }, {}},
      {"line colour 16", [] { draw_line(0, 0, 10, 0, 16); }, {}},
      {"below the screen", [] { fill_box(0, 400, 10, 410, 7); }, {}},
      {"above the screen", [] { fill_box(0, -10, 10, -1, 7); }, {}},
      {"column, bottom to top", [] { draw_line(5, 30, 5, 10, 7); },
       [] {
         Pixels p;
         for (int y = 10; y <= 30; ++y) p.insert({5, y});
         return p;
       }()},
      {"box given from its far corner", [] { fill_box(30, 10, 20, 5, 7); }, box(20, 5, 30, 10)},
      {"box clamped at the top left", [] { fill_box(-10, -10, 5, 5, 7); }, box(0, 0, 5, 5)},
      {"box clamped at the bottom right", [] { fill_box(630, 390, 900, 900, 7); },
       box(630, 390, 639, 399)},
  };
  for (const DrawCase& c : cases) {
    // SetUp runs once for the whole table, so each case has to clear the pixels of the one before
    // it.
    reset_graphic_screen();
    c.draw();
    EXPECT_EQ(set_pixels(), c.expected) << c.name;
  }
}

TEST_F(Drawing, RowMasksAreTheSeventeenOfTheTable) {
  EXPECT_EQ(mask_from(0), 0xFFFF);
  EXPECT_EQ(mask_from(1), 0x7FFF);
  EXPECT_EQ(mask_from(15), 0x0001);
  // The empty mask is needed by runs that end on a word's last pixel: their right mask is the
  // complement of mask_from(16), which is FFFFh.
  EXPECT_EQ(mask_from(16), 0x0000);
  // (17, 3)-(30, 3): positions 1-15 and 0-14 of the word that holds 16-31.
  EXPECT_EQ(mask_from(17 & 15) & static_cast<uint16_t>(~mask_from((30 & 15) + 1)), 0x7FFE);
}

TEST_F(Drawing, DiagonalLinesHaveOnePixelPerStepAndBothEnds) {
  struct Line {
    int x1, y1, x2, y2;
  };
  // The slopes cover both major axes, lines going up and down, and ends given right to left. (0,
  // 0)-(10, 5) steps along x and gives 11 pixels; (0, 20)-(8, 2) steps along y and gives 19.
  for (const Line& l : {Line{0, 0, 10, 5}, Line{0, 0, 3, 9}, Line{50, 40, 20, 10},
                        Line{0, 20, 8, 2}, Line{100, 100, 110, 110}}) {
    reset_graphic_screen();
    draw_line(l.x1, l.y1, l.x2, l.y2, 3);
    const Pixels p = set_pixels();
    const int major = std::max(std::abs(l.x2 - l.x1), std::abs(l.y2 - l.y1));
    // A set holds a pixel once, so a step that failed to advance would make the count too small.
    EXPECT_EQ(static_cast<int>(p.size()), major + 1) << l.x1 << "," << l.y1;
    EXPECT_TRUE(p.count({l.x1, l.y1})) << l.x1 << "," << l.y1;
    EXPECT_TRUE(p.count({l.x2, l.y2})) << l.x2 << "," << l.y2;
    for (const Pixel& q : p) EXPECT_EQ(graphic_pixel(0, q.first, q.second), 3);
  }
}

TEST_F(Drawing, DrawingChangesOnlyTheDrawPageAndTakesTheColour) {
  // The display page stays 0 here, which shows that drawing follows the draw page alone.
  set_draw_page(1);
  fill_box(0, 0, 15, 0, 9);
  EXPECT_TRUE(set_pixels(0).empty());
  EXPECT_EQ(set_pixels(1), row_run(0, 0, 15));
  EXPECT_EQ(graphic_pixel(1, 3, 0), 9);
}

TEST_F(Drawing, BoldRowsSetTheLeftNeighbourAndRotate) {
  const struct {
    // For 8000h the left shift loses the bit from the 16-bit word and the right shift by 15 brings
    // it back as 0001h, hence 8001h.
    uint16_t row, bold;
  } cases[] = {
      {0x0400, 0x0C00},  // pixel 5 -> pixels 4 and 5
      {0x8000, 0x8001},  // pixel 0 -> pixels 0 and 15
      {0x0001, 0x0003},  // pixel 15 -> pixels 14 and 15
      {0x0000, 0x0000}, {0xFFFF, 0xFFFF},
  };
  for (const auto& c : cases) EXPECT_EQ(bold_row(c.row), c.bold) << std::hex << c.row;
}

// Whether the glyph rows `g` are what the page shows at (x, y), for `colour`.
void expect_glyph_at(const KanjiGlyph& g, int x, int y, int colour, int behind, const char* what) {
  for (int r = 0; r < 16; ++r)
    for (int k = 0; k < 16; ++k) {
      const bool on = (g[static_cast<size_t>(r)] & (0x8000u >> k)) != 0;
      // ASSERT_EQ leaves this helper at the first wrong pixel, so a misplaced glyph gives one
      // message and not up to 256; the calling test goes on.
      ASSERT_EQ(graphic_pixel(0, x + k, y + r), on ? colour : behind)
          << what << " row " << r << " pixel " << k;
    }
}

TEST_F(Drawing, BigTextDrawsGlyphsSideBySideTransparently) {
  const std::string text = utf8_to_sjis("Ｔａ");
  // Without the casts a byte from 80h up would be negative where char is signed, and would reach
  // fetch_kanji_glyph as a huge unsigned value.
  const auto t = static_cast<unsigned char>(text[0]), t2 = static_cast<unsigned char>(text[1]);
  const auto a = static_cast<unsigned char>(text[2]), a2 = static_cast<unsigned char>(text[3]);
  const KanjiGlyph tee = fetch_kanji_glyph(t, t2);
  const KanjiGlyph ay = fetch_kanji_glyph(a, a2);
  // If the font gave blank glyphs, the comparisons below would hold with nothing drawn, so the
  // test stops unless the first glyph has a fair number of pixels.
  int bits = 0;
  for (uint16_t r : tee) bits += __builtin_popcount(r);
  ASSERT_GT(bits, 10) << "no glyph for Ｔ: is the unifont package installed?";

  // Behind the text a box of colour 2, which shows through the clear glyph pixels; x = 81
  // is not a multiple of 8 and the second glyph starts at 97.
  fill_box(81, 1, 112, 16, 2);
  draw_big_text(text.c_str(), 81, 1, 3);
  expect_glyph_at(tee, 81, 1, 3, 2, "first");
  expect_glyph_at(ay, 97, 1, 3, 2, "second");
  // The second glyph covers x 97 to 112 and the box ends at 112 too, so 113 must be untouched.
  EXPECT_EQ(graphic_pixel(0, 113, 1), 0);

  reset_graphic_screen();
  // The low four bits of the flags give colour 1; the bold bit lies above them.
  draw_big_text(text.c_str(), 84, 2, BIG_TEXT_BOLD | 1);
  // Bolding wraps inside the 16 pixels of a row, so a bold glyph never spreads into its neighbour
  // and the two can be compared separately, at 84 and 100.
  KanjiGlyph bold_tee{}, bold_ay{};
  for (size_t r = 0; r < 16; ++r) {
    bold_tee[r] = bold_row(tee[r]);
    bold_ay[r] = bold_row(ay[r]);
  }
  expect_glyph_at(bold_tee, 84, 2, 1, 0, "bold first");
  expect_glyph_at(bold_ay, 100, 2, 1, 0, "bold second");
}

TEST_F(Drawing, BigTextOfNothingOrOffTheScreenIsSafe) {
  draw_big_text("", 10, 10, 3);
  draw_big_text(nullptr, 10, 10, 3);
  EXPECT_TRUE(set_pixels().empty());
  // Beyond every edge, and a lone first byte at the end: nothing is written out of place.
  const std::string text = utf8_to_sjis("ＴＴ") + "\x82";
  // At x 630 the first glyph straddles the right edge and only rows 0 to 4 fit above y 400. At x
  // -20 the first glyph is wholly off the screen and the second, at -4, keeps its pixels 4 to 15.
  draw_big_text(text.c_str(), 630, 395, 3);
  draw_big_text(text.c_str(), -20, -10, 3);
  for (const Pixel& p : set_pixels()) {
    EXPECT_GE(p.first, 0);
    EXPECT_LT(p.first, GRAPHIC_WIDTH);
  }
  // A pair without a character has an empty glyph.
  const KanjiGlyph none = fetch_kanji_glyph(0x85, 0x40);
  for (uint16_t r : none) EXPECT_EQ(r, 0);
}

}  // namespace
