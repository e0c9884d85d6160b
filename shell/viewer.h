// The full-screen viewer: everything tanlog does when it is not run in batch mode.
//
// Start-up, then the outer loop: draw the frame, take the log named on the command line,
// decide its kind, open it, restore its title position from the history, build the title
// index (ESC abandons it), run the title list and the reading screen, write the history.
// At the end the screen state is given back and, after a failure, one error line
// "message:detail" is printed once the terminal is the user's again.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "text/log_encoding.h"

// Runs the viewer on the terminal with the arguments after the program name; returns the
// exit status (0 after a normal end, 1 after an error line). `encoding`, when given, is
// the encoding logs are read in (over TNL_ENCODING and the guess).
int run_viewer(const std::vector<std::string>& args,
               std::optional<LogEncoding> encoding = std::nullopt);
// The same in a window (with the graphic screen); with a screenshot path every changed
// picture is written there as a PNG.
int run_viewer_in_window(const std::vector<std::string>& args, const std::string& screenshot,
                         std::optional<LogEncoding> encoding = std::nullopt);

// How a run ended: an ExitError code (0 none) and its detail (UTF-8).
struct ViewerResult {
  int error = 0;
  std::string detail;
};

// The viewer on whatever screen backend is installed (the terminal, or a headless one in
// tests), with the arguments after the program name. Nothing is printed.
ViewerResult run_viewer_session(const std::vector<std::string>& args,
                                std::optional<LogEncoding> encoding = std::nullopt);
