/*
 * Splits g_infoDataColour into units (colour) and tens (kind), colours both fields, then draws
 * date and time.
 */
#include "screenkit/clock_row.h"

#include "console/text_screen.h"
#include "settings/settings.h"

void update_clock() {
  const int colour = g_infoDataColour % 10;
  const int kind = g_infoDataColour / 10;
  fill_attributes(31, 2, 40, 2, colour, kind);
  fill_attributes(42, 2, 49, 2, colour, kind);
  draw_date(31, 2);
  draw_clock(42, 2);
}
