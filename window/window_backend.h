// The window backend (SDL2): a window of 640 x 400 pixels times a whole scale, showing
// the text grid composed over the shown graphic page (window/window_compose.h), and
// the window's keys as KeyCode values (window/window_keys.h).
//
// A WindowSession opens the window and installs it as the screen and keyboard backend;
// closing or destroying it gives everything back. Opening fails with a one-line message
// (UTF-8, for standard error) when there is no display or the font cannot be read; the
// caller prints it and ends with status 1. SDL's drivers that show nothing (offscreen,
// dummy) are taken only when SDL_VIDEODRIVER names them, never as a fall-back. An X display
// that goes away while the window is open ends the program at once, through the
// termination cleanups, with status 1 (window/display_loss.h).
//
// The picture is made only when the program presents (it polls or waits for a key), and
// then only the cells that look different are drawn again and sent to the display (the
// clock's, a moved bar; window/window_damage.h). Waiting for a key sleeps until an event
// comes (window/window_events.h), so an idle window costs about what a terminal does. With a
// screenshot path every changed picture is also written there as a PNG, through a temporary name
// and a rename. Closing the window hides it and asks the program to end
// (ScreenBackend::end_requested): every look at the keyboard then finds Q and ESC.
// While a command runs (wait_for_child) the window stays open and shows its last
// picture, redrawn when it is uncovered; a close is kept for when the command has
// ended, keys typed into it are dropped. It is drawn afresh when the program takes the
// screen back.
#pragma once

#include <memory>
#include <string>

struct WindowOptions {
  std::string screenshot_path;  // empty: no screenshots
  int scale = 0;                // 0: the largest whole scale that fits the display
};

class WindowBackend;

class WindowSession {
 public:
  WindowSession();
  ~WindowSession();
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  bool open(const WindowOptions& options, std::string* error);
  void close();
  bool is_open() const { return backend_ != nullptr; }
  // Pixels of the window per pixel of the screen.
  int scale() const;

 private:
  std::unique_ptr<WindowBackend> backend_;
};
