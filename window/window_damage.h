// Which cells of the window's picture must be drawn again: those whose look
// (window/window_compose.h) or whose part of the shown graphic page changed since the
// picture was made. A change of the line mode, the palette, the page shown or whether
// the graphic shows at all asks for the whole picture.
#pragma once

#include <cstdint>
#include <vector>

#include "console/graphic_layer.h"
#include "window/window_compose.h"

// What the picture was made from.
struct PictureRecord {
  bool valid = false;  // false: nothing made yet
  std::vector<CellLook> looks;
  const GraphicLayerView* view = nullptr;
  bool graphic_shown = false;
  uint64_t view_version = 0;
  uint8_t palette[GRAPHIC_COLOURS][3] = {};
  std::vector<uint8_t> graphic;  // the shown page's indexes, when it shows
  // The grid as it was, for the quick test.
  std::vector<TextCell> cells;
  int cursor = -1;
  int blink_phase = -1;  // -1: no cell blinks
};

// The blink phase now (0 or 1) when a shown cell blinks, else -1.
int current_blink_phase();

// The quick test, for each time the program looks at the keyboard: true when the grid,
// the cursor, the blink phase and the graphic layer's view are as recorded, so that no
// cell can look different.
bool picture_unchanged(const PictureRecord& record);

enum class Damage { NONE, CELLS, ALL };

// Compares the cells' `looks` now and the graphic layer's view with `record`. For
// Damage::CELLS, `dirty` has one entry per cell, 1 for each to draw again.
Damage find_damage(const PictureRecord& record, const std::vector<CellLook>& looks,
                   std::vector<uint8_t>& dirty);

// Records `looks` (taken over), the grid and the graphic layer's view as the picture now
// shows them.
void record_picture(PictureRecord& record, std::vector<CellLook>& looks);
