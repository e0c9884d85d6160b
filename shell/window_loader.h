// The viewer's window, from the window module (window/window_module.h), loaded when a
// window is first opened. The module lies in TANLOG_MODULE_DIR relative to the program's
// own directory (lib/tanlog beside bin/, installed or in the build tree), never on a
// search path, so no other file can stand in for it.
//
// A ModuleWindow opens the window and installs it as the screen and keyboard backend;
// closing or destroying it gives everything back. Opening fails with a one-line message
// (UTF-8, for standard error) when the module cannot be loaded or the window cannot open.
#pragma once

#include <string>

#include "window/window_module.h"

// Where the window module of this program is.
std::string window_module_path();

class ModuleWindow {
 public:
  ModuleWindow() = default;
  ~ModuleWindow();
  ModuleWindow(const ModuleWindow&) = delete;
  ModuleWindow& operator=(const ModuleWindow&) = delete;

  bool open(const WindowOptions& options, std::string* error);
  void close();
  bool is_open() const { return open_; }
  // Pixels of the window per pixel of the screen.
  int scale() const;

 private:
  void* handle_ = nullptr;
  const WindowModule* module_ = nullptr;
  bool open_ = false;
};
