/*
 * Keeps the lent view as a bare pointer, without owning it.
 */
#include "console/graphic_layer.h"

namespace {

const GraphicLayerView* g_view = nullptr;

}  // namespace

void set_graphic_layer_view(const GraphicLayerView* view) { g_view = view; }

const GraphicLayerView* graphic_layer_view() { return g_view; }
