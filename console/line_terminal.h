// Keys for a program that writes plain lines to its standard output and asks for a single
// key now and then (the reply tool's action prompt): no screen is taken, the grid is not
// shown, and standard input gives the keys.
//
// A LineTerminalSession installs itself as the backend when opened. On a terminal it
// turns off line editing, echo and the signal keys for its lifetime (output processing
// stays, so "\n" still ends a line) and decodes the terminal's key sequences into
// KeyCode values like the terminal backend; otherwise it reads the bytes of standard
// input as typed keys. When the input ends, a wait_key returns KEY_ESC.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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
  std::string pending_;  // bytes read but not yet a whole key
};

// Decodes the key at the start of `bytes` as a terminal sends it (characters, control
// characters, ESC sequences for cursor, editing and function keys, with SHIFT and CTRL
// modifiers). Returns how many bytes the key takes, with *has_key false for a sequence
// that is no key here; returns 0 when `bytes` is only the start of a sequence and more
// may follow (`complete` false). With `complete` true an unfinished sequence is taken as
// it stands (a lone ESC is the ESC key).
size_t decode_key_bytes(std::string_view bytes, bool complete, KeyEvent* key, bool* has_key);
