// The help window: a short key summary for the screen the user is on, drawn over the
// body area (columns 18-79, rows 10-23; in the 20-line mode rows 5-18, so that the body's
// bottom border and the panel stay in view). Any key closes it and puts the screen behind
// it back as it was; the key is used for nothing else. With TNL_SPEAK_LIST the window's
// lines are spoken as it opens, and closing it stops them.
#pragma once

#include <string>

#include "screenkit/key_panel.h"

constexpr int HELP_LINES = 10;

// The summary for the file selection, the title list or the reading screen.
void show_help(KeyContext context);

// Line `line` (1-10) of a screen's summary, in Shift-JIS ("" for an empty line), and the
// screen's name shown in the window's title row; "" for the help context itself.
const std::string& help_line(KeyContext context, int line);
const std::string& help_screen_name(KeyContext context);
