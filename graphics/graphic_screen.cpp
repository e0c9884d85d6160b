/*
 * Keeps the pages, palette and mode in one static object and lends the console a view of it.
 * Functions that change what is shown end in update_view, which rebuilds the view and raises its
 * version. Pixel writes go straight into the draw page and raise the version alone, because the
 * view points at the page's own buffer and not at a copy. Choosing the draw page changes nothing
 * shown, so it does neither.
 */
#include "graphics/graphic_screen.h"

#include <algorithm>
#include <array>
#include <vector>

// Index 5 (101b) gives red and blue, {15, 0, 15}, and index 13 (1101b) repeats it.
const PaletteLevels DEFAULT_PALETTE[GRAPHIC_COLOURS] = {
    {0, 0, 0},   {0, 0, 15},   {0, 15, 0},  {0, 15, 15},  {15, 0, 0}, {15, 0, 15},
    {15, 15, 0}, {15, 15, 15}, {0, 0, 0},   {0, 0, 15},   {0, 15, 0}, {0, 15, 15},
    {15, 0, 0},  {15, 0, 15},  {15, 15, 0}, {15, 15, 15},
};

namespace {

constexpr size_t PAGE_PIXELS = static_cast<size_t>(GRAPHIC_WIDTH) * GRAPHIC_HEIGHT;

struct GraphicScreen {
  // Sized once in screen() and only filled afterwards; resizing a page could leave the view's
  // pixel pointer dangling.
  std::vector<uint8_t> pages[GRAPHIC_PAGES];
  int display = 0;
  int draw = 0;
  bool shown = false;
  bool digital = true;
  // Kept apart from the shown colours: entries set in the 8-colour mode are stored but appear only
  // after graphics_on.
  std::array<PaletteLevels, GRAPHIC_COLOURS> palette{};
  GraphicLayerView view;
};

// Built on the first call, so it is ready even for a caller that runs during static
// initialisation.
GraphicScreen& screen() {
  static GraphicScreen s = [] {
    GraphicScreen init;
    for (auto& p : init.pages) p.assign(PAGE_PIXELS, 0);
    std::copy(std::begin(DEFAULT_PALETTE), std::end(DEFAULT_PALETTE), init.palette.begin());
    return init;
  }();
  return s;
}

uint8_t level(int v) { return static_cast<uint8_t>(v & 0x0F); }

// Brings the lent view up to date; every change passes here.
void update_view() {
  GraphicScreen& s = screen();
  s.view.shown = s.shown;
  s.view.pixels = s.pages[s.display].data();
  for (int i = 0; i < GRAPHIC_COLOURS; ++i) {
    const PaletteLevels& p = s.digital ? DEFAULT_PALETTE[i] : s.palette[static_cast<size_t>(i)];
    s.view.palette[i][0] = level(p.red);
    s.view.palette[i][1] = level(p.green);
    s.view.palette[i][2] = level(p.blue);
  }
  ++s.view.version;
  set_graphic_layer_view(&s.view);
}

}  // namespace

void graphics_on() {
  screen().shown = true;
  screen().digital = false;
  update_view();
}

void graphics_off() {
  screen().shown = false;
  update_view();
}

void set_display_page(int page) {
  screen().display = page & 1;
  update_view();
}

void set_draw_page(int page) { screen().draw = page & 1; }

void clear_graphics(int lines) {
  GraphicScreen& s = screen();
  // Either count starts at row 0: 400 rows are 256000 pixels, 200 rows are 128000.
  const size_t rows = lines == 0 ? GRAPHIC_HEIGHT : GRAPHIC_HEIGHT / 2;
  std::fill_n(s.pages[s.draw].begin(), rows * GRAPHIC_WIDTH, uint8_t{0});
  update_view();
}

void set_palette(int index, int red, int green, int blue) {
  screen().palette[static_cast<size_t>(index & 0x0F)] = {red & 0x0F, green & 0x0F, blue & 0x0F};
  update_view();
}

void load_default_palette() {
  std::copy(std::begin(DEFAULT_PALETTE), std::end(DEFAULT_PALETTE), screen().palette.begin());
  update_view();
}

void restore_digital_palette() {
  // Loading first leaves the stored entries equal to the fixed colours, so a later graphics_on
  // starts from the defaults.
  load_default_palette();
  screen().digital = true;
  update_view();
}

void write_row_mask(int y, int word, uint16_t mask, int colour) {
  if (y < 0 || y >= GRAPHIC_HEIGHT || word < 0 || word >= ROW_WORDS || mask == 0) return;
  GraphicScreen& s = screen();
  // One byte a pixel: row 3, word 1 starts at 3 * 640 + 16 = 1936.
  uint8_t* p = s.pages[s.draw].data() + static_cast<size_t>(y) * GRAPHIC_WIDTH +
               static_cast<size_t>(word) * 16;
  const uint8_t c = static_cast<uint8_t>(colour & 0x0F);
  for (int k = 0; k < 16; ++k)
    if (mask & (0x8000u >> k)) p[k] = c;
  // Enough to announce the change; a full update_view would recompute 16 colours for each word
  // drawn.
  ++s.view.version;
}

int graphic_pixel(int page, int x, int y) {
  if (page < 0 || page >= GRAPHIC_PAGES || x < 0 || x >= GRAPHIC_WIDTH || y < 0 ||
      y >= GRAPHIC_HEIGHT)
    return -1;
  return screen().pages[page][static_cast<size_t>(y) * GRAPHIC_WIDTH + static_cast<size_t>(x)];
}

int display_page() { return screen().display; }
int draw_page() { return screen().draw; }
bool graphics_shown() { return screen().shown; }
bool digital_palette_mode() { return screen().digital; }
PaletteLevels palette_entry(int index) {
  return screen().palette[static_cast<size_t>(index & 0x0F)];
}

void reset_graphic_screen() {
  GraphicScreen& s = screen();
  for (auto& p : s.pages) std::fill(p.begin(), p.end(), uint8_t{0});
  s.display = 0;
  s.draw = 0;
  s.shown = false;
  s.digital = true;
  std::copy(std::begin(DEFAULT_PALETTE), std::end(DEFAULT_PALETTE), s.palette.begin());
  // The version is not set back but rises once more, so a reader that remembers the old number
  // still notices the reset.
  update_view();
}
