// A program on a real terminal for the tests: a tmux server of its own with one pane that
// runs a shell command, keys sent as a user types them and the pane read back as the user
// sees it.
//
// Every pane has a server of its own on a socket unique to the process and the pane, so
// that panes of tests running side by side, or one after another while the previous
// server is still going away, never meet. The server reads no configuration (-f
// /dev/null), runs in the C.UTF-8 locale and is killed on destruction.
#pragma once

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/test_support.h"

class TmuxPane {
 public:
  // Whether tmux is installed (on PATH); tests skip without it.
  static bool available();

  // Starts `command` (run by /bin/sh) in a detached pane of `columns` x `rows`.
  explicit TmuxPane(const std::string& command, int columns = 80, int rows = 25);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  bool started() const { return started_; }
  // The pane, as a tmux target (-t) for run().
  const std::string& target() const { return target_; }

  // Runs tmux with `args` against this pane's server.
  RunResult run(std::vector<std::string> args) const;

  // The pane's text (capture-pane -p), with the attributes as escape sequences if asked.
  std::string screen(bool with_escapes = false) const;
  // Row `n` (from 1) of the pane without trailing blanks; "" past the last row.
  std::string row(int n) const;
  // A tmux format (display-message -p) evaluated for the pane, without the newline.
  std::string format(const std::string& fmt) const;

  // Sends one key, or several in a row (tmux key names, or text sent as it is).
  void key(const std::string& name) const;
  void keys(const std::vector<std::string>& names) const;
  // Sends one key and gives the program about 200 ms to take it: screens that drop keys
  // typed ahead while they draw never notice a user typing one key at a time.
  void type(const std::string& name) const;

  // Polls the screen text until `ok` holds; false when `timeout_ms` ran out first.
  bool wait_for(const std::function<bool(const std::string& screen)>& ok,
                int timeout_ms = 10000) const;
  bool wait_for_text(const std::string& text, int timeout_ms = 10000) const;
  // Sends a key and waits for `text` to appear.
  bool press(const std::string& name, const std::string& text) const;

 private:
  std::string socket_;
  std::string target_ = "test";
  bool started_ = false;
};

// The viewer's result row on a terminal of 25 lines, and a wait for it to show `text`
// (after the blank that opens a message there).
constexpr int TERMINAL_RESULT_ROW = 24;
inline bool wait_for_result_row(const TmuxPane& pane, const std::string& text) {
  return pane.wait_for([&](const std::string&) {
    return pane.row(TERMINAL_RESULT_ROW).find(" " + text) != std::string::npos;
  });
}

// The terminal descriptions every terminal test runs under, and a test name for each
// ("tmux-256color" becomes "tmux_256color").
inline const char* const TEST_TERMINALS[] = {"tmux-256color", "screen-256color", "xterm"};
inline std::string terminal_test_name(const testing::TestParamInfo<const char*>& param) {
  std::string name = param.param;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}
