/*
 * Checks the page, palette and mode functions from both sides: the stored state through the query
 * functions, and what the console is lent through graphic_layer_view. Several tests take the view
 * pointer once and read it again after a change, relying on the view being updated in place.
 * Pixels are set with fill_box, which writes to the draw page.
 */
#include "graphics/graphic_screen.h"

#include <gtest/gtest.h>

#include "console/graphic_layer.h"
#include "graphics/drawing.h"

namespace {

class GraphicScreen : public testing::Test {
 protected:
  void SetUp() override { reset_graphic_screen(); }
  void TearDown() override { reset_graphic_screen(); }
};

// `rows` limits the count to the top of the page, so comparing it with the full count tells which
// half was cleared.
int count_set(int page, int rows = GRAPHIC_HEIGHT) {
  int n = 0;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < GRAPHIC_WIDTH; ++x) n += graphic_pixel(page, x, y) != 0;
  return n;
}

TEST_F(GraphicScreen, ClearingEmptiesOnlyTheDrawPage) {
  fill_box(0, 0, 639, 399, 5);
  set_draw_page(1);
  fill_box(0, 0, 639, 399, 6);
  clear_graphics(0);
  EXPECT_EQ(count_set(1), 0);
  EXPECT_EQ(count_set(0), GRAPHIC_WIDTH * GRAPHIC_HEIGHT);
  // Page 0 was filled with 5 and page 1 with 6, so a 5 here shows that neither the second fill nor
  // the clearing reached page 0.
  EXPECT_EQ(graphic_pixel(0, 639, 399), 5);

  // A non-zero argument clears the top 200 rows only.
  fill_box(0, 0, 639, 399, 6);
  clear_graphics(1);
  EXPECT_EQ(count_set(1, 200), 0);
  EXPECT_EQ(count_set(1), GRAPHIC_WIDTH * 200);
}

TEST_F(GraphicScreen, ThePaletteChangesTheShownColoursAtOnce) {
  // Needed for the palette to count: in the 8-colour mode the view takes its colours from
  // DEFAULT_PALETTE and set_palette would not show.
  graphics_on();
  fill_box(0, 0, 9, 9, 1);
  const GraphicLayerView* view = graphic_layer_view();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->shown);
  const uint64_t before = view->version;
  set_palette(1, 15, 0, 0);
  EXPECT_NE(view->version, before);
  EXPECT_EQ(view->palette[1][0], 15);
  EXPECT_EQ(view->palette[1][1], 0);
  EXPECT_EQ(view->palette[1][2], 0);
  EXPECT_EQ(view->pixels[0], 1);  // the pixels stay; their colour is the entry's
}

TEST_F(GraphicScreen, DrawingOnTheOtherPageShowsNothingUntilItIsShown) {
  graphics_on();
  set_display_page(0);
  set_draw_page(1);
  fill_box(0, 0, 639, 399, 7);
  const GraphicLayerView* view = graphic_layer_view();
  EXPECT_EQ(view->pixels[0], 0);
  set_display_page(1);
  // `pixels` has to be read through the view again, since changing the display page points it at
  // another buffer; a saved copy of the pointer would still lead to page 0.
  EXPECT_EQ(view->pixels[0], 7);
}

TEST_F(GraphicScreen, RestoringTheDigitalModeLeavesTheDefaultPalette) {
  graphics_on();
  // These levels match no default entry, so an entry that was not reloaded would be noticed.
  for (int i = 0; i < GRAPHIC_COLOURS; ++i) set_palette(i, 6, 2, 10);
  EXPECT_FALSE(digital_palette_mode());
  restore_digital_palette();
  EXPECT_TRUE(digital_palette_mode());
  const GraphicLayerView* view = graphic_layer_view();
  for (int i = 0; i < GRAPHIC_COLOURS; ++i) {
    // The stored entry is checked as well as the view, because in the 8-colour mode the view shows
    // the defaults whatever the palette holds.
    const PaletteLevels p = palette_entry(i);
    EXPECT_EQ(p.red, DEFAULT_PALETTE[i].red) << i;
    EXPECT_EQ(p.green, DEFAULT_PALETTE[i].green) << i;
    EXPECT_EQ(p.blue, DEFAULT_PALETTE[i].blue) << i;
    EXPECT_EQ(view->palette[i][0], DEFAULT_PALETTE[i].red) << i;
  }
  // Bit 0 blue, bit 1 green, bit 2 red; bit 3 changes nothing.
  EXPECT_EQ(DEFAULT_PALETTE[1].blue, 15);
  EXPECT_EQ(DEFAULT_PALETTE[2].green, 15);
  EXPECT_EQ(DEFAULT_PALETTE[4].red, 15);
  EXPECT_EQ(DEFAULT_PALETTE[12].red, 15);
  EXPECT_EQ(DEFAULT_PALETTE[8].red + DEFAULT_PALETTE[8].green + DEFAULT_PALETTE[8].blue, 0);
}

TEST_F(GraphicScreen, ValuesAreTakenByTheirLowBitsAsOnTheHardware) {
  set_palette(17, 16, 31, -1);  // index 1, levels 0, 15, 15
  const PaletteLevels p = palette_entry(1);
  EXPECT_EQ(p.red, 0);
  EXPECT_EQ(p.green, 15);
  EXPECT_EQ(p.blue, 15);
  // Only bit 0 counts: 3 selects page 1 and 2 selects page 0.
  set_display_page(3);
  set_draw_page(2);
  EXPECT_EQ(display_page(), 1);
  EXPECT_EQ(draw_page(), 0);
}

TEST_F(GraphicScreen, OffKeepsThePixels) {
  graphics_on();
  fill_box(0, 0, 0, 0, 3);
  graphics_off();
  EXPECT_FALSE(graphics_shown());
  EXPECT_FALSE(graphic_layer_view()->shown);
  // graphic_pixel reads the page itself, whether or not it is shown.
  EXPECT_EQ(graphic_pixel(0, 0, 0), 3);
}

}  // namespace
