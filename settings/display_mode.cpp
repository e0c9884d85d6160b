/*
 * Holds the display state, starting and resetting it to the same values.
 */
#include "settings/display_mode.h"

int g_graphics = 1;
int g_atMode = 0;
int g_screenLines = 25;
int g_altLineMode = 0;

void reset_display_mode() {
  g_graphics = 1;
  g_atMode = 0;
  g_screenLines = 25;
  g_altLineMode = 0;
}
