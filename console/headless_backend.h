// A backend without a terminal, for tests: keys come from a script, the grid is read
// back through console/text_grid.h or as UTF-8 text.
//
// Constructing a HeadlessConsole installs it (fresh grid of `rows` rows, empty key
// buffer); destroying it installs no backend again. One at a time.
//
// Script: the keys in order, each with the shift state a keyboard would report for it
// (SHIFT for an upper-case letter, a shifted symbol or SHIFT+F1-F10; CTRL for a control
// character) unless given. An entry HEADLESS_NO_KEY makes one look at the keyboard find
// nothing (a poll_key returns 0, a key_waiting returns false); wait_key passes over it.
//
// End of the script: poll_key returns 0 as long as the program only polls (a scan that
// looks for ESC between lines runs on), but a wait (wait_key, or key_waiting with a
// timeout above 0) delivers KEY_ESC, so a screen that waits for a key ends. After
// HEADLESS_END_LIMIT such ESCs the process aborts with a message: the screen under test
// does not end on ESC and would loop for ever.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "console/keyboard.h"  // scripts are written with the KEY_ names
#include "console/screen_backend.h"

constexpr KeyCode HEADLESS_NO_KEY = 0;
constexpr int HEADLESS_END_LIMIT = 1000;

class HeadlessConsole final : public ScreenBackend {
 public:
  explicit HeadlessConsole(const std::vector<KeyCode>& script = {}, int rows = MIN_TEXT_ROWS);
  ~HeadlessConsole() override;
  HeadlessConsole(const HeadlessConsole&) = delete;
  HeadlessConsole& operator=(const HeadlessConsole&) = delete;

  // Appends keys to the script.
  void add_keys(const std::vector<KeyCode>& keys);
  void add_key(KeyCode code, ShiftState shift);
  // Appends the keys that type `utf8` as a terminal sends it: an ASCII character as its
  // key, any other as key_codes::TEXT with the character.
  void add_text(const std::string& utf8);

  // Row `row` (from 1) as UTF-8, as a terminal would show it, trailing blanks removed.
  std::string row_text(int row) const;
  // Row `row` as the last presentation showed it ("" before the first).
  std::string shown_row_text(int row) const;
  // The shown rows (get_text_lines of them), each with "\n".
  std::string screen_text() const;

  size_t keys_left() const { return script_.size() - next_; }
  int presentations() const { return presentations_; }
  int bells() const { return bells_; }
  int suspensions() const { return suspensions_; }
  int end_escapes() const { return end_escapes_; }

  // ScreenBackend
  int rows() const override { return rows_; }
  void present() override;
  void read_keys(int timeout_ms, std::vector<KeyEvent>& keys) override;
  int poll_interval_ms() const override { return 0; }
  void discard_input() override {}
  void ring_bell() override { ++bells_; }
  void suspend() override { ++suspensions_; }
  void resume() override {}

 private:
  std::vector<KeyEvent> script_;
  std::vector<TextCell> shown_;  // the grid at the last presentation
  size_t next_ = 0;
  int rows_;
  int presentations_ = 0;
  int bells_ = 0;
  int suspensions_ = 0;
  int end_escapes_ = 0;
};

// The shift state a keyboard reports with `code` (see the script rules above).
ShiftState natural_shift_state(KeyCode code);
