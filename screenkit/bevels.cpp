/*
 * A bevel is an outline in one colour whose right and bottom edges are drawn over in the other, so
 * the later lines own those edges' corners.
 */
#include "screenkit/bevels.h"

#include "graphics/drawing.h"

void draw_outline(int x1, int y1, int x2, int y2, int colour) {
  draw_line(x1, y1, x1, y2, colour);
  draw_line(x2, y1, x2, y2, colour);
  draw_line(x1, y1, x2, y1, colour);
  draw_line(x1, y2, x2, y2, colour);
}

void draw_raised(int x1, int y1, int x2, int y2) {
  draw_outline(x1, y1, x2, y2, 2);
  draw_line(x2, y1, x2, y2, 1);
  draw_line(x1, y2, x2, y2, 1);
}

void draw_sunken(int x1, int y1, int x2, int y2) {
  draw_outline(x1, y1, x2, y2, 1);
  draw_line(x2, y1, x2, y2, 2);
  draw_line(x1, y2, x2, y2, 2);
}
