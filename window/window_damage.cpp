/*
 * Decides how much of the picture to draw again by comparing the present grid and graphic view
 * with a record of the last picture. A first test compares raw cells and a version number without
 * building looks. The fuller comparison works on looks and, once the version has moved, on the
 * page's pixels. Recording the new state afterwards gives both tests their next baseline.
 */
#include "window/window_damage.h"

#include <algorithm>
#include <cstring>

#include "console/screen_backend.h"
#include "console/text_grid.h"

namespace {

constexpr size_t PAGE_PIXELS = static_cast<size_t>(GRAPHIC_WIDTH) * GRAPHIC_HEIGHT;

bool graphic_showing(const GraphicLayerView* v) { return v && v->shown && v->pixels; }

// Marks the cells over the graphic's changed pixels; false when a changed pixel lies
// under no cell.
bool mark_graphic_changes(const PictureRecord& record, const GraphicLayerView& view, int rows,
                          std::vector<uint8_t>& dirty) {
  const int height = cell_height_for_rows(rows);
  for (int y = 0; y < GRAPHIC_HEIGHT; ++y) {
    const size_t at = static_cast<size_t>(y) * GRAPHIC_WIDTH;
    const uint8_t* now = view.pixels + at;
    const uint8_t* then = record.graphic.data() + at;
    // Equal pixel rows are skipped whole; only a differing one is compared cell by cell.
    if (std::memcmp(now, then, GRAPHIC_WIDTH) == 0) continue;
    // With 16-pixel cells, y = 35 falls in text row 2. A line below the last text row has no cell
    // to redraw it, so the caller must ask for everything.
    if (y / height >= rows) return false;
    for (int column = 0; column < TEXT_COLUMNS; ++column) {
      const size_t x = static_cast<size_t>(column) * CELL_WIDTH;
      if (std::memcmp(now + x, then + x, CELL_WIDTH) != 0)
        dirty[static_cast<size_t>((y / height) * TEXT_COLUMNS + column)] = 1;
    }
  }
  return true;
}

int shown_cell_count() { return shown_text_rows() * TEXT_COLUMNS; }
int shown_cursor() { return text_cursor_shown() ? text_cursor_cell() : -1; }

}  // namespace

int current_blink_phase() {
  // Without blinking cells the phase stays at -1, so the passing of time alone does not make the
  // picture look changed.
  if (!grid_has_blinking_cells()) return -1;
  // At 1300 ms this gives 1300 / 500 = 2, phase 0; at 1700 ms it gives 3, phase 1.
  return static_cast<int>((console_clock_ms() / BLINK_PHASE_MS) % 2);
}

bool picture_unchanged(const PictureRecord& r) {
  const GraphicLayerView* view = graphic_layer_view();
  const size_t n = static_cast<size_t>(shown_cell_count());
  // The size test must precede the cell loop, which indexes the recorded cells up to the present
  // count.
  if (!r.valid || r.view != view || r.graphic_shown != graphic_showing(view) ||
      r.cells.size() != n || r.cursor != shown_cursor())
    return false;
  // The view cannot be null here: the recorded flag is set and was just found equal to the present
  // one.
  if (r.graphic_shown && r.view_version != view->version) return false;
  const TextCell* now = text_cells();
  for (size_t i = 0; i < n; ++i)
    if (now[i].code != r.cells[i].code || now[i].attr != r.cells[i].attr) return false;
  return r.blink_phase == current_blink_phase();
}

Damage find_damage(const PictureRecord& record, const std::vector<CellLook>& looks,
                   std::vector<uint8_t>& dirty) {
  const GraphicLayerView* view = graphic_layer_view();
  const bool shown = graphic_showing(view);
  // A change of line mode shows up as a different number of looks.
  if (!record.valid || record.looks.size() != looks.size() || record.view != view ||
      record.graphic_shown != shown)
    return Damage::ALL;
  if (shown && std::memcmp(record.palette, view->palette, sizeof record.palette) != 0)
    return Damage::ALL;

  // Use the marks only when the result is CELLS. A return of ALL may leave them old or half
  // filled, while the composer expects an empty list for a full redraw.
  dirty.assign(looks.size(), 0);
  bool any = false;
  for (size_t i = 0; i < looks.size(); ++i) {
    if (looks[i] == record.looks[i]) continue;
    dirty[i] = 1;
    any = true;
  }
  // A new version only prompts the comparison; if the pixels turn out equal, no cell is marked for
  // it.
  if (shown && view->version != record.view_version) {
    const int rows = static_cast<int>(looks.size()) / TEXT_COLUMNS;
    if (!mark_graphic_changes(record, *view, rows, dirty)) return Damage::ALL;
    any = any || std::find(dirty.begin(), dirty.end(), uint8_t{1}) != dirty.end();
  }
  return any ? Damage::CELLS : Damage::NONE;
}

void record_picture(PictureRecord& record, std::vector<CellLook>& looks) {
  const GraphicLayerView* view = graphic_layer_view();
  // Must be worked out before the fields below are overwritten, as it describes the previous
  // record.
  const bool same_view = record.valid && record.view == view && record.graphic_shown;
  record.valid = true;
  // The caller's vector gets the previous looks back in exchange.
  record.looks.swap(looks);
  // Read from the grid itself, so the grid must not have changed since the looks were taken;
  // otherwise the quick test would accept a picture that was never drawn.
  record.cells.assign(text_cells(), text_cells() + shown_cell_count());
  record.cursor = shown_cursor();
  record.blink_phase = current_blink_phase();
  record.view = view;
  record.graphic_shown = graphic_showing(view);
  // The old palette and page may stay behind, since they are compared only when the record says a
  // graphic was shown.
  if (!record.graphic_shown) return;
  std::memcpy(record.palette, view->palette, sizeof record.palette);
  // The page is copied only when it may have changed.
  if (same_view && record.view_version == view->version && record.graphic.size() == PAGE_PIXELS)
    return;
  record.view_version = view->version;
  record.graphic.assign(view->pixels, view->pixels + PAGE_PIXELS);
}
