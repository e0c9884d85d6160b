// The terminal backend (ncursesw): presents the grid on the terminal and reads its keys
// as KeyCode values.
//
// A TerminalSession takes the terminal when opened (alternate screen, raw keys, locale
// for ncursesw) and gives it back when closed or destroyed, at exit, and when SIGTERM or
// SIGHUP ends the program. Only one session is open at a time. Opening fails with a
// one-line message (UTF-8, for standard error) when standard output is not a terminal,
// there is no terminal to read keys from, the terminal cannot be set up or cannot place
// its cursor (TERM=dumb), or it is smaller than 80 x 25; the caller prints it and ends
// with status 1. The keys come from standard input when it is a terminal, else from
// /dev/tty (standard input may carry the log).
//
// The grid gets the terminal's height at opening and keeps it; a resize redraws (what
// does not fit is not shown) and never fails. Presentation sends only changed cells and
// leaves the terminal's cursor where the grid's cursor is, shown or not.
#pragma once

#include <memory>
#include <string>

class TerminalBackend;

// TERM as an error line shows it: its first 40 bytes, in the form every name is shown
// (shown_name: control characters as visible stand-ins such as "^[").
std::string shown_term_value(const char* term);

class TerminalSession {
 public:
  TerminalSession();
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Takes the terminal and installs it as the screen and keyboard backend.
  bool open(std::string* error);
  // Gives the terminal back and installs no backend (nothing when not open).
  void close();
  bool is_open() const { return backend_ != nullptr; }

 private:
  std::unique_ptr<TerminalBackend> backend_;
};
