// A backend presents the text grid and supplies the keys. The program installs one at
// start-up (terminal/terminal_backend.h for a terminal, console/headless_backend.h for
// tests); the screen and keyboard operations use whichever is installed. Without one the
// grid still works (25 rows), nothing is shown and no key ever waits.
//
// Free of names that clash with <curses.h>.
#pragma once

#include <sys/types.h>
#include <vector>

#include "console/key_codes.h"
#include "console/text_grid.h"

struct KeyEvent {
  KeyCode code;
  ShiftState shift;
  // For key_codes::TEXT, the character typed (a Unicode code point); else 0.
  char32_t text = 0;
};

class ScreenBackend {
 public:
  virtual ~ScreenBackend() = default;
  // Rows the grid gets while this backend is installed (at least MIN_TEXT_ROWS).
  virtual int rows() const = 0;
  // Shows what changed in the grid and puts the cursor where the grid's cursor is.
  virtual void present() = 0;
  // Waits at most timeout_ms (0: only looks) for input and appends the keys that arrived.
  virtual void read_keys(int timeout_ms, std::vector<KeyEvent>& keys) = 0;
  // A poll_key within this many milliseconds of the last look answers "no key" without
  // asking the backend again (0: ask every time).
  virtual int poll_interval_ms() const = 0;
  // Discards input that has arrived but not been read yet.
  virtual void discard_input() = 0;
  virtual void ring_bell() = 0;
  // Gives the terminal back in its normal mode (before a command runs) and takes it again
  // with a full redraw.
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // True when the backend shows the graphic screen under the text (a window); on a
  // terminal the screens are drawn in text mode.
  virtual bool has_graphic_screen() const { return false; }
  // True once the user has asked the program to end by closing its window: from then on
  // every look at the keyboard finds Q then ESC (console/keyboard.h).
  virtual bool end_requested() const { return false; }
  // Waits until the child process `pid` ends and returns its status as waitpid gives it
  // (-1 when it cannot be waited for). The default only waits; a backend that stays on
  // the screen while a command runs (the window) meanwhile keeps its picture shown, takes
  // note of a close request and drops the keys typed into it.
  virtual int wait_for_child(pid_t pid);
  // Text is being typed into a prompt (on) or not: a backend whose input method must be
  // told may follow it.
  virtual void set_text_input(bool) {}
};

// Installs `backend` (nullptr: none): the grid gets its rows and a fresh state, the key
// buffer is emptied. The caller keeps ownership; install nullptr before destroying it.
void install_screen_backend(ScreenBackend* backend);
ScreenBackend* installed_screen_backend();

// Presents the grid now (a no-op without a backend).
void present_screen();
// Presents the grid when the last presentation is at least `interval_ms` old.
void present_screen_if_due(int interval_ms);
// Waits for the child process `pid` through the installed backend (without one, plainly).
int wait_for_child_process(pid_t pid);
// Monotonic milliseconds, cheap enough to read on every poll.
long long console_clock_ms();

// Hands the terminal to a command for its lifetime: presents and gives the terminal back
// on construction, takes it again with a full redraw on destruction.
class ConsoleHandOver {
 public:
  ConsoleHandOver();
  ~ConsoleHandOver();
  ConsoleHandOver(const ConsoleHandOver&) = delete;
  ConsoleHandOver& operator=(const ConsoleHandOver&) = delete;

 private:
  ScreenBackend* backend_;
};
