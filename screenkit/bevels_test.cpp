/*
 * Draws each frame with graphics on and reads single pixels back from the page being drawn on:
 * edges, corners and one inside point.
 */
#include "screenkit/bevels.h"

#include <gtest/gtest.h>
#include <utility>

#include "graphics/graphic_screen.h"

namespace {

class Bevels : public testing::Test {
 protected:
  // The graphic screen is shared state, so every test switches it on first and resets it on the
  // way out.
  Bevels() { graphics_on(); }
  ~Bevels() override { reset_graphic_screen(); }
  static int pixel(int x, int y) { return graphic_pixel(draw_page(), x, y); }
};

TEST_F(Bevels, RaisedIsLightAboveAndLeftDarkBelowAndRight) {
  draw_raised(10, 20, 30, 40);
  EXPECT_EQ(pixel(10, 20), 2);
  EXPECT_EQ(pixel(20, 20), 2);
  EXPECT_EQ(pixel(10, 30), 2);
  EXPECT_EQ(pixel(30, 30), 1);
  EXPECT_EQ(pixel(20, 40), 1);
  EXPECT_EQ(pixel(30, 40), 1);
  EXPECT_EQ(pixel(20, 30), 0);  // the inside is left as it was
}

TEST_F(Bevels, SunkenIsTheOtherWayRound) {
  draw_sunken(10, 20, 30, 40);
  EXPECT_EQ(pixel(20, 20), 1);
  EXPECT_EQ(pixel(10, 30), 1);
  EXPECT_EQ(pixel(30, 30), 2);
  EXPECT_EQ(pixel(20, 40), 2);
  EXPECT_EQ(pixel(20, 30), 0);
}

TEST_F(Bevels, OutlineIsOneColourAllRound) {
  draw_outline(10, 20, 30, 40, 4);
  // The four corners, then the middle of the top edge and of the right edge.
  for (const auto& [x, y] : {std::pair{10, 20}, {30, 20}, {10, 40}, {30, 40}, {20, 20}, {30, 30}})
    EXPECT_EQ(pixel(x, y), 4) << x << "," << y;
  EXPECT_EQ(pixel(20, 30), 0);
}

}  // namespace
