// A virtual X display of the test's own (Xvfb on the first free display number), and what
// a user does to a window on it: find it by its title, type a key into it, close it as a
// window manager asks (WM_DELETE_WINDOW).
//
// The server is started by the constructor and killed on destruction (or by kill_server,
// for a test of a display that goes away); tests skip when Xvfb is not installed. Windows
// are X window ids; 0 is none.
#pragma once

#include <string>
#include <sys/types.h>

class XDisplay {
 public:
  static bool available();

  XDisplay();
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  bool started() const { return connection_ != nullptr; }
  // The display's name for DISPLAY (":N").
  const std::string& name() const { return name_; }

  // The mapped top-level window titled `title`, waiting up to `timeout_ms` for it.
  unsigned long find_window(const std::string& title, int timeout_ms) const;
  // A press and release of the key of `keysym` ("Return", "End", "q", ...) sent to the
  // window, which gets the input focus first.
  void press_key(unsigned long window, const char* keysym) const;
  // The window manager's request to close the window.
  void close_window(unsigned long window) const;
  // Kills the server (SIGKILL, as in a crash) and waits until it is gone; the test's own
  // connection is closed first, so started() is false from then on.
  void kill_server();

 private:
  pid_t server_ = -1;
  void* connection_ = nullptr;  // Display*
  std::string name_;
};
