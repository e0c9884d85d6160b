// Frames on the graphic screen, in pixels, corners included: the bevels the frame, the
// panel fields and the windows of the screens are drawn with. Colour 2 is the light edge
// of a bevel and colour 1 the dark one: a raised frame is light with its right and bottom
// edges dark, a sunken one the other way round.
#pragma once

void draw_outline(int x1, int y1, int x2, int y2, int colour);
void draw_raised(int x1, int y1, int x2, int y2);
void draw_sunken(int x1, int y1, int x2, int y2);
