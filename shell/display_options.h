// The viewer's display options: `--window` shows the viewer in a window of its own (with
// the graphic screen behind the text) instead of on the terminal, and `--screenshot FILE`
// (or `--screenshot=FILE`, which implies `--window`) writes the window's picture to FILE
// as a PNG each time a changed screen is shown. `--encoding NAME` (or `--encoding=NAME`)
// reads the logs the viewer opens in that encoding instead of the guess (over TNL_ENCODING).
// The other arguments are left in order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "text/log_encoding.h"

struct DisplayOptions {
  bool window = false;
  std::string screenshot;               // empty: none
  std::optional<LogEncoding> encoding;  // none given: TNL_ENCODING, else the guess
  std::vector<std::string> rest;        // the arguments without the display options
  std::string error;                    // not empty: the command line cannot be understood
};

// Reads the arguments after the program name; a "--" ends the options.
DisplayOptions take_display_options(int argc, char** argv);
