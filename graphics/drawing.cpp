#include "graphics/drawing.h"

#include <cstdlib>
#include <utility>

#include "console/cell_glyphs.h"
#include "console/unifont.h"
#include "graphics/graphic_screen.h"
#include "text/sjis.h"

namespace {

constexpr int MAX_X = GRAPHIC_WIDTH - 1;
constexpr int MAX_Y = GRAPHIC_HEIGHT - 1;

// Positions i to 15, for i = 0 to 16.
constexpr std::array<uint16_t, 17> MASKS = [] {
  std::array<uint16_t, 17> m{};
  for (int i = 0; i <= 16; ++i) m[static_cast<size_t>(i)] = static_cast<uint16_t>(0xFFFFu >> i);
  return m;
}();

struct Ends {
  int x1, y1, x2, y2;
};

// The check, the clamp and the order; false when nothing is to be drawn.
bool check_and_clamp(Ends& e, int colour) {
  if (colour < 0 || colour > 15 || e.x1 > MAX_X || e.x2 < 0 || e.y1 > MAX_Y || e.y2 < 0)
    return false;
  if (e.x1 < 0) e.x1 = 0;
  if (e.x2 > MAX_X) e.x2 = MAX_X;
  if (e.y1 < 0) e.y1 = 0;
  if (e.y2 > MAX_Y) e.y2 = MAX_Y;
  if (e.x1 > e.x2) {
    std::swap(e.x1, e.x2);
    std::swap(e.y1, e.y2);
  } else if (e.x1 == e.x2 && e.y1 > e.y2) {
    std::swap(e.y1, e.y2);
  }
  return true;
}

void horizontal_run(int xa, int xb, int y, int colour) {
  const int w1 = xa / 16, w2 = xb / 16;
  const uint16_t left = MASKS[static_cast<size_t>(xa & 15)];
  const uint16_t right = static_cast<uint16_t>(~MASKS[static_cast<size_t>((xb & 15) + 1)]);
  if (w1 == w2) {
    write_row_mask(y, w1, static_cast<uint16_t>(left & right), colour);
    return;
  }
  write_row_mask(y, w1, left, colour);
  for (int w = w1 + 1; w < w2; ++w) write_row_mask(y, w, 0xFFFF, colour);
  write_row_mask(y, w2, right, colour);
}

void vertical_run(int x, int ya, int yb, int colour) {
  if (ya > yb) std::swap(ya, yb);
  const uint16_t bit = static_cast<uint16_t>(0x8000u >> (x & 15));
  for (int y = ya; y <= yb; ++y) write_row_mask(y, x / 16, bit, colour);
}

void plot(int x, int y, int colour) {
  if (x < 0 || x > MAX_X) return;
  write_row_mask(y, x / 16, static_cast<uint16_t>(0x8000u >> (x & 15)), colour);
}

// Bresenham from (x1, y1) to (x2, y2), x1 < x2 and y1 != y2: |major| + 1 pixels.
void bresenham(int x1, int y1, int x2, int y2, int colour) {
  const int dx = x2 - x1;
  const int dy = std::abs(y2 - y1);
  const int sy = y2 > y1 ? 1 : -1;
  // The major axis is x when dx > dy, and when they are equal and the line goes down.
  const bool x_major = dx > dy || (dx == dy && y1 < y2);
  const int major = x_major ? dx : dy;
  const int minor = x_major ? dy : dx;
  int d = 2 * minor - major;
  int x = x1, y = y1;
  for (int i = 0; i <= major; ++i) {
    plot(x, y, colour);
    if (d >= 0) {
      if (x_major)
        y += sy;
      else
        ++x;
      d -= 2 * major;
    }
    if (x_major)
      ++x;
    else
      y += sy;
    d += 2 * minor;
  }
}

// One glyph row with its leftmost pixel at (x, y): pixel k lands at x + k whatever
// x AND 7 is (a row not on a byte boundary spans three bytes); pixels off the screen are
// dropped.
void draw_glyph_row(uint16_t row, int x, int y, int colour) {
  if (row == 0 || y < 0 || y > MAX_Y) return;
  for (int k = 0; k < 16; ++k) {
    if (row & (0x8000u >> k)) plot(x + k, y, colour);
  }
}

}  // namespace

uint16_t mask_from(int from) {
  if (from < 0) from = 0;
  if (from > 16) from = 16;
  return MASKS[static_cast<size_t>(from)];
}

void draw_line(int x1, int y1, int x2, int y2, int colour) {
  Ends e{x1, y1, x2, y2};
  if (!check_and_clamp(e, colour)) return;
  if (e.y1 == e.y2)
    horizontal_run(e.x1, e.x2, e.y1, colour);
  else if (e.x1 == e.x2)
    vertical_run(e.x1, e.y1, e.y2, colour);
  else
    bresenham(e.x1, e.y1, e.x2, e.y2, colour);
}

void fill_box(int x1, int y1, int x2, int y2, int colour) {
  Ends e{x1, y1, x2, y2};
  if (!check_and_clamp(e, colour)) return;
  if (e.y1 > e.y2) std::swap(e.y1, e.y2);
  for (int y = e.y1; y <= e.y2; ++y) horizontal_run(e.x1, e.x2, y, colour);
}

uint16_t bold_row(uint16_t row) {
  const uint16_t rotated = static_cast<uint16_t>((row << 1) | (row >> 15));
  return static_cast<uint16_t>(row | rotated);
}

KanjiGlyph fetch_kanji_glyph(unsigned lead, unsigned trail) {
  KanjiGlyph glyph{};
  unsigned j1 = 0, j2 = 0;
  if (!sjis_to_jis(lead, trail, &j1, &j2)) return glyph;
  const char32_t ch = jis_to_unicode(static_cast<int>(j1), static_cast<int>(j2));
  if (ch == 0) return glyph;
  glyph_rows_for_cells(ch, 2, glyph.data());
  return glyph;
}

void draw_big_text(const char* text, int x, int y, int flags) {
  if (!text) return;
  const int colour = flags & 0x0F;
  const bool bold = (flags & BIG_TEXT_BOLD) != 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p[0] != 0; p += 2) {
    KanjiGlyph glyph = fetch_kanji_glyph(p[0], p[1]);
    for (int r = 0; r < 16; ++r) {
      const uint16_t row =
          bold ? bold_row(glyph[static_cast<size_t>(r)]) : glyph[static_cast<size_t>(r)];
      draw_glyph_row(row, x, y + r, colour);
    }
    x += 16;
    if (p[1] == 0) break;  // a lone first byte at the end: nothing after it is read
  }
}
