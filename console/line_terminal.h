// Keys for a program that writes plain lines to its standard output and asks for a single
// key now and then (the reply tool's action prompt): no screen is taken, the grid is not
// shown, and standard input gives the keys.
//
// A LineTerminalSession installs itself as the backend when opened. On a terminal it
// turns off line editing, echo and the signal keys for its lifetime (output processing
// stays, so "\n" still ends a line) and decodes the terminal's key sequences into
// KeyCode values like the terminal backend (console/key_sequences.h); otherwise it reads the bytes
// of standard input as typed keys. When the input ends, a wait_key returns KEY_ESC.
#pragma once

#include <string>

#include "console/key_sequences.h"
#include "console/screen_backend.h"

class LineTerminalSession final : public ScreenBackend {
 public:
  LineTerminalSession() = default;
  ~LineTerminalSession() override { close(); }
  LineTerminalSession(const LineTerminalSession&) = delete;
  LineTerminalSession& operator=(const LineTerminalSession&) = delete;

  // Always succeeds on an open standard input; false with a message when it is closed.
  bool open(std::string* error);
  void close();
  bool is_open() const { return open_; }

  int rows() const override { return MIN_TEXT_ROWS; }
  void present() override {}
  void read_keys(int timeout_ms, std::vector<KeyEvent>& keys) override;
  int poll_interval_ms() const override { return 2; }
  void discard_input() override;
  void ring_bell() override;
  void suspend() override;
  void resume() override;

 private:
  bool open_ = false;
  bool tty_ = false;
  bool ended_ = false;
  KeyByteReader reader_;  // bytes read but not yet a whole key
};
