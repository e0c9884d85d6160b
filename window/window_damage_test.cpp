/*
 * Checks that a picture repaired cell by cell stays equal to one composed from scratch. Each step
 * changes the text screen or the graphic view, reads the cell looks, compares them with a
 * PictureRecord to find the damage, composes the damaged cells into the kept picture and records
 * the new state. Record and picture carry over between steps, so both must be current before the
 * next change. The second test changes the blink phase alone.
 */
#include "window/window_damage.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "console/graphic_layer.h"
#include "console/headless_backend.h"
#include "console/text_screen.h"

namespace {

// A picture brought up to date cell by cell is the picture composed whole, after each of
// a run of changes a screen makes; and only the cells that changed are drawn again.
class PictureUpdate : public testing::Test {
 protected:
  void SetUp() override {
    pixels_.assign(static_cast<size_t>(GRAPHIC_WIDTH) * GRAPHIC_HEIGHT, 4);
    view_.shown = true;
    // The view holds a raw pointer into pixels_, so the vector must not be resized after this.
    view_.pixels = pixels_.data();
    view_.palette[4][0] = view_.palette[4][1] = view_.palette[4][2] = 6;
    view_.palette[2][0] = 15;
    set_graphic_layer_view(&view_);
    show_cursor(0);
  }
  void TearDown() override {
    // The view is a member of the fixture, so it is withdrawn before it is destroyed; the mode is
    // reset because the steps end with the 20-line bit set.
    set_graphic_layer_view(nullptr);
    write_crt_mode(0);
  }
  // Both corners are included. The version goes up even when the pixels keep their values, which
  // one step relies on.
  void paint(int x0, int y0, int x1, int y1, uint8_t index) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        pixels_[static_cast<size_t>(y) * GRAPHIC_WIDTH + static_cast<size_t>(x)] = index;
    ++view_.version;
  }

  HeadlessConsole console_;
  std::vector<uint8_t> pixels_;
  GraphicLayerView view_;
};

TEST_F(PictureUpdate, CellByCellIsThePictureComposedWhole) {
  // Each step starts from the screen the earlier ones left, so their order matters: the clock's
  // next second differs from 12:34:56 in its last digit alone, hence one cell.
  const struct {
    const char* what;
    std::function<void()> change;
    Damage damage;
    int most_cells;  // for Damage::CELLS: at most this many cells drawn again
  } steps[] = {
      {"the first picture", [] { put_string_at(1, 1, "title"); }, Damage::ALL, 0},
      {"nothing", [] {}, Damage::NONE, 0},
      {"the clock", [] { put_string_at(42, 2, "12:34:56"); }, Damage::CELLS, 8},
      {"the clock's next second", [] { put_string_at(42, 2, "12:34:57"); }, Damage::CELLS, 1},
      {"a bar on a row", [] { fill_attributes(2, 6, 79, 6, 7, 4); }, Damage::CELLS, 78},
      {"the bar moves down",
       [] {
         fill_attributes(2, 6, 79, 6, 7, 0);
         // Columns 2 to 79 are 78 cells; row 6 loses the bar and row 7 gains it, so 156 change.
         fill_attributes(2, 7, 79, 7, 7, 4);
       },
       Damage::CELLS, 156},
      {"a double-width character", [] { put_string_at(20, 9, "\x82\xA0\x82\xA2"); }, Damage::CELLS,
       4},
      {"its right half written over", [] { put_string_at(21, 9, "y"); }, Damage::CELLS, 3},
      {"the cursor shown",
       [] {
         move_cursor(5, 10);
         show_cursor(1);
       },
       Damage::CELLS, 1},
      {"the cursor moves", [] { move_cursor(6, 10); }, Damage::CELLS, 2},
      {"a blinking cell", [] { fill_attributes(30, 12, 30, 12, 7, 2); }, Damage::CELLS, 1},
      {"the graphic under a few cells", [this] { paint(100, 100, 120, 110, 2); }, Damage::CELLS, 6},
      {"the graphic under the last cell", [this] { paint(639, 399, 639, 399, 2); }, Damage::CELLS,
       1},
      {"the graphic drawn again the same", [this] { paint(100, 100, 120, 110, 2); }, Damage::NONE,
       0},
      {"the palette",
       [this] {
         view_.palette[2][1] = 9;
         ++view_.version;
       },
       Damage::ALL, 0},
      {"the graphic hidden",
       [this] {
         view_.shown = false;
         ++view_.version;
       },
       Damage::ALL, 0},
      {"text over black", [] { put_string_at(1, 25, "panel"); }, Damage::CELLS, 5},
      {"the 20-line mode", [] { write_crt_mode(read_crt_mode() | CRT_MODE_20_LINES); }, Damage::ALL,
       0},
      {"a row in the 20-line mode", [] { put_string_at(1, 20, "last row"); }, Damage::CELLS, 8},
  };
  PictureRecord record;
  std::vector<uint8_t> picture, whole;
  std::vector<CellLook> looks;
  std::vector<uint8_t> dirty;
  for (const auto& step : steps) {
    step.change();
    // The quick test cannot tell a graphic drawn again the same from a changed one.
    const bool graphic_drawn = view_.version != record.view_version;
    EXPECT_EQ(picture_unchanged(record),
              step.damage == Damage::NONE && record.valid && !graphic_drawn)
        << step.what;
    read_cell_looks(true, looks);
    const Damage damage = find_damage(record, looks, dirty);
    EXPECT_EQ(damage, step.damage) << step.what;
    if (damage == Damage::CELLS) {
      EXPECT_LE(std::count(dirty.begin(), dirty.end(), uint8_t{1}), step.most_cells) << step.what;
    }
    // An empty dirty list composes the whole picture; with no damage the picture of the step
    // before is kept as it is.
    if (damage != Damage::NONE)
      compose_window_cells(looks, damage == Damage::ALL ? std::vector<uint8_t>() : dirty, picture);
    // Recorded even without damage, so that a new graphic version is taken up and the quick test
    // answers true again.
    record_picture(record, looks);
    EXPECT_TRUE(picture_unchanged(record)) << step.what;
    compose_window_picture(true, whole);
    EXPECT_TRUE(picture == whole) << step.what;
  }
}

TEST_F(PictureUpdate, TheBlinkPhaseRedrawsOnlyTheBlinkingCells) {
  put_string_at(1, 1, "AB");
  fill_attributes(2, 1, 2, 1, 7, 2);
  PictureRecord record;
  std::vector<CellLook> looks;
  std::vector<uint8_t> dirty, picture, whole;
  read_cell_looks(true, looks);
  compose_window_cells(looks, {}, picture);
  record_picture(record, looks);
  // The record still holds the looks of the other phase, so the blinking cell is the one
  // difference.
  read_cell_looks(false, looks);
  ASSERT_EQ(find_damage(record, looks, dirty), Damage::CELLS);
  EXPECT_EQ(std::count(dirty.begin(), dirty.end(), uint8_t{1}), 1);
  // Cells count from 0 while screen columns count from 1: column 2 of row 1 is index 1.
  EXPECT_EQ(dirty[1], 1);
  compose_window_cells(looks, dirty, picture);
  compose_window_picture(false, whole);
  EXPECT_TRUE(picture == whole);
}

}  // namespace
