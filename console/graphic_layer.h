// The picture a display composes under the text screen, as the graphic layer lends it.
//
// The console knows nothing of how the picture is drawn: the graphic layer (a library
// above the console) owns its pages and palette and lends this view of them with
// set_graphic_layer_view; a backend that can show pixels (the window) reads it each time
// it presents. Without a view, or while `shown` is false, the text lies on black.
#pragma once

#include <cstdint>

constexpr int GRAPHIC_WIDTH = 640;
constexpr int GRAPHIC_HEIGHT = 400;
constexpr int GRAPHIC_COLOURS = 16;

struct GraphicLayerView {
  bool shown = false;                        // the graphic screen is displayed
  const uint8_t* pixels = nullptr;           // the display page: WIDTH x HEIGHT indexes
  uint8_t palette[GRAPHIC_COLOURS][3] = {};  // red, green, blue of each index, 0-15
  uint64_t version = 0;                      // changes whenever anything above may have
};

// Lends `view` (nullptr: none). The owner keeps it alive while it is lent.
void set_graphic_layer_view(const GraphicLayerView* view);
const GraphicLayerView* graphic_layer_view();
