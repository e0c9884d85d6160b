// The help window: a short key summary for the screen the user is on, drawn over the
// body area (columns 18-79, rows 10-23). Any key closes it and puts the screen behind it
// back as it was; the key is used for nothing else.
#pragma once

#include <string>

constexpr int HELP_LINES = 10;

// Context 0 file selection, 1 title list, 2 reading screen.
void show_help(int context);

// Line `line` (1-10) of a context's summary, in Shift-JIS ("" for an empty line), and the
// screen's name shown in the window's title row.
const std::string& help_line(int context, int line);
const std::string& help_screen_name(int context);
