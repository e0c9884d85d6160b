// How the viewer uses the display: the graphic layer, the text lines and the line mode.
// load_settings and the options settle these at start-up; the reading screen's DEL
// switches the alternative line mode.
#pragma once

extern int g_graphics;     // graphic layer in use; 0 = text only
extern int g_atMode;       // graphics on page 1, display off at exit
extern int g_screenLines;  // text lines in use
extern int g_altLineMode;  // the reading screen's alternative line mode is on

// The values before start-up: graphics on, 25 lines, no /@, no alternative line mode.
void reset_display_mode();
