// The window backend as a module of its own, which the program loads only when it opens
// a window: SDL2 and libpng (and the display and sound libraries behind SDL2) are then
// mapped by a window's run alone.
//
// The module holds window/ only; the console it draws from (the grid, the installed
// backend, the graphic layer's view, the glyphs) is the program's own, found among the
// program's exported symbols when the module is loaded. It exports one function,
// WINDOW_MODULE_ENTRY, which gives the table below. One window is open at a time.
#pragma once

#include <string>

#include "window/window_backend.h"  // WindowOptions

struct WindowModule {
  // WindowSession::open on the module's one session.
  bool (*open)(const WindowOptions& options, std::string* error);
  // Closes the window when open (nothing otherwise).
  void (*close)();
  // Pixels of the window per pixel of the screen, while open.
  int (*scale)();
};

// The module's file name, in the directory it is installed in.
constexpr const char* WINDOW_MODULE_FILE = "window.so";
constexpr const char* WINDOW_MODULE_ENTRY = "tanlog_window_module";

extern "C" const WindowModule* tanlog_window_module();
