#include "window/window_compose.h"

#include <gtest/gtest.h>
#include <vector>

#include "console/graphic_layer.h"
#include "console/headless_backend.h"
#include "console/text_screen.h"

namespace {

struct Px {
  int r, g, b;
  bool operator==(const Px&) const = default;
};

Px at(const std::vector<uint8_t>& rgb, int x, int y) {
  const size_t i = (static_cast<size_t>(y) * GRAPHIC_WIDTH + static_cast<size_t>(x)) * 3;
  return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

constexpr Px GREY{102, 102, 102};  // level 6
constexpr Px WHITE{255, 255, 255};
constexpr Px RED{255, 0, 0};

// A graphic page of index 4 everywhere, shown as level 6 grey.
class Composition : public testing::Test {
 protected:
  void SetUp() override {
    pixels_.assign(static_cast<size_t>(GRAPHIC_WIDTH) * GRAPHIC_HEIGHT, 4);
    view_.shown = true;
    view_.pixels = pixels_.data();
    view_.palette[4][0] = view_.palette[4][1] = view_.palette[4][2] = 6;
    set_graphic_layer_view(&view_);
    show_cursor(0);
  }
  void TearDown() override { set_graphic_layer_view(nullptr); }

  std::vector<uint8_t> compose(bool blink_on = true) {
    std::vector<uint8_t> rgb;
    compose_window_picture(blink_on, rgb);
    return rgb;
  }
  // Pixels of cell (column, row) (from 1) of the colour, for rows of `height`.
  int count(const std::vector<uint8_t>& rgb, int column, int row, Px colour, int height = 16) {
    int n = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < 8; ++x)
        n += at(rgb, (column - 1) * 8 + x, (row - 1) * height + y) == colour;
    return n;
  }

  HeadlessConsole console_;
  std::vector<uint8_t> pixels_;
  GraphicLayerView view_;
};

TEST_F(Composition, BlankCellsShowTheGraphicAndCharactersCoverIt) {
  put_string_at(1, 1, "A");
  std::vector<uint8_t> rgb = compose();
  EXPECT_EQ(count(rgb, 2, 1, GREY), 8 * 16);  // a blank cell
  const int lit = count(rgb, 1, 1, WHITE);
  EXPECT_GT(lit, 10);
  EXPECT_EQ(lit + count(rgb, 1, 1, GREY), 8 * 16);

  // Without a shown graphic the text lies on black.
  view_.shown = false;
  rgb = compose();
  EXPECT_EQ(at(rgb, 100, 100), (Px{0, 0, 0}));
}

TEST_F(Composition, AttributesAsOnTheOriginalScreen) {
  put_string_at(1, 1, "A");
  put_string_at(2, 1, "A");
  put_string_at(3, 1, "A");
  put_string_at(4, 1, "A");
  fill_attributes(1, 1, 1, 1, 2, 4);  // red, reverse
  fill_attributes(2, 1, 2, 1, 7, 8);  // white, underline
  fill_attributes(3, 1, 3, 1, 7, 1);  // hidden (and blinking)
  fill_attributes(4, 1, 4, 1, 7, 2);  // blinking
  fill_attributes(5, 1, 5, 1, 2, 4);  // a reversed blank: a red block
  std::vector<uint8_t> rgb = compose(true);
  const int glyph_pixels = 8 * 16 - count(rgb, 4, 1, GREY);
  EXPECT_GT(glyph_pixels, 10);
  // Reverse: the glyph shows the graphic, the rest of the cell is the colour.
  EXPECT_EQ(count(rgb, 1, 1, GREY), glyph_pixels);
  EXPECT_EQ(count(rgb, 1, 1, RED), 8 * 16 - glyph_pixels);
  EXPECT_EQ(count(rgb, 5, 1, RED), 8 * 16);
  // Underline: the last row of the cell.
  for (int x = 8; x < 16; ++x) EXPECT_EQ(at(rgb, x, 15), WHITE) << x;
  // Hidden: nothing but the graphic.
  EXPECT_EQ(count(rgb, 3, 1, GREY), 8 * 16);
  // Blink: the character in the on phase only.
  rgb = compose(false);
  EXPECT_EQ(count(rgb, 4, 1, GREY), 8 * 16);
  EXPECT_TRUE(grid_has_blinking_cells());
}

TEST_F(Composition, TheEightTextColours) {
  const Px expected[8] = {{0, 0, 0},   {0, 0, 255},   {255, 0, 0},   {255, 0, 255},
                          {0, 255, 0}, {0, 255, 255}, {255, 255, 0}, {255, 255, 255}};
  for (int c = 0; c < 8; ++c) {
    const Rgb8 rgb = text_colour_rgb(c);
    EXPECT_EQ((Px{rgb.r, rgb.g, rgb.b}), expected[c]) << c;
  }
}

TEST_F(Composition, DoubleByteCharactersAndTheAlternativeLineMode) {
  put_string_at(1, 2, "\x82\xA0");  // あ over two cells
  std::vector<uint8_t> rgb = compose();
  EXPECT_GT(count(rgb, 1, 2, WHITE) + count(rgb, 2, 2, WHITE), 20);

  // 20 lines of 20 pixels: row 2 starts at y = 20; a reversed row fills all 20.
  write_crt_mode(read_crt_mode() | CRT_MODE_20_LINES);
  clear_area(1, 1, 80, 25);
  fill_attributes(1, 2, 80, 2, 7, 4);
  rgb = compose();
  EXPECT_EQ(at(rgb, 0, 19), GREY);
  EXPECT_EQ(at(rgb, 0, 20), WHITE);
  EXPECT_EQ(at(rgb, 0, 39), WHITE);
  EXPECT_EQ(at(rgb, 0, 40), GREY);
  write_crt_mode(0);
}

TEST_F(Composition, TheCursorShowsWhereTheGridHasIt) {
  move_cursor(3, 4);
  show_cursor(1);
  const std::vector<uint8_t> rgb = compose();
  EXPECT_EQ(count(rgb, 3, 4, WHITE), 16);  // the two last rows
  EXPECT_EQ(at(rgb, 16, 3 * 16 + 15), WHITE);
  EXPECT_EQ(at(rgb, 16, 3 * 16 + 13), GREY);
}

}  // namespace
