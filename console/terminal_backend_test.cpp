// The terminal backend in a real terminal: console_probe runs in a tmux pane of its own
// tmux server, and the tests look at the pane as a user would.
#include "console/terminal_backend.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/test_support.h"

namespace {

// Searches PATH in order and returns the first executable match, or "" when there is none; the
// tests use that to skip when tmux is absent.
std::string find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// A string shorter than the prefix compares unequal, so no length check is needed.
bool starts_with(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

std::string probe_path() { return std::string(TANLOG_BIN_DIR) + "/console_probe"; }

// A tmux server on a socket of its own with one pane running the probe; killed on
// destruction.
class TmuxPane {
 public:
  TmuxPane(int columns, int lines) {
    // The process id keeps parallel test runs apart and the counter keeps the panes of one run
    // apart, so no two share a server.
    static int counter = 0;
    socket_ = "tanlog-console-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    tmux_ = find_program("tmux");
    // started_ stays false here; the tests look for tmux themselves first, so this shows up as a
    // skip and not as a failure.
    if (tmux_.empty()) return;
    // After the probe the shell reports its status and keeps the pane open, so that the
    // tests see the terminal as the probe left it.
    std::string command = "env TERM=tmux-256color '" + probe_path() +
                          "'; printf 'status=%s\\n' $?; exec sleep 60";
    // The configuration is read from /dev/null so that the user's tmux settings cannot change the
    // results, and the session is detached because no client is there to show it. The size is
    // fixed here because the probe's layout depends on it.
    started_ = run({"-f", "/dev/null", "new-session", "-d", "-x", std::to_string(columns), "-y",
                    std::to_string(lines), "-s", "probe", command})
                   .status == 0;
  }
  // Stopping the server also closes the pane, so the shell's final sleep does not hold anything
  // up.
  ~TmuxPane() {
    if (!tmux_.empty()) run({"kill-server"});
  }
  bool started() const { return started_; }

  // Takes its own copy of the arguments and puts the tmux program and this pane's socket in front,
  // so that each command reaches this server and not one the user is running.
  RunResult run(std::vector<std::string> args) const {
    args.insert(args.begin(), {tmux_, "-L", socket_});
    return run_program(args);
  }
  // With `escapes` the text also carries the colour and attribute sequences; without it only the
  // characters are returned, which is what the row comparisons need.
  std::string capture(bool escapes = false) const {
    std::vector<std::string> args = {"capture-pane", "-p", "-t", "probe"};
    if (escapes) args.push_back("-e");
    return run(args).out;
  }
  // Lets tmux expand a format such as "#{cursor_x},#{cursor_y}", which tells things the captured
  // text cannot show; the newline at the end is removed for comparison.
  std::string format(const std::string& f) const {
    std::string out = run({"display-message", "-p", "-t", "probe", f}).out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // tmux reads an argument as a key name when it is one, such as "Up" or "C-a", and otherwise
  // types it as characters, as with "hello".
  void keys(const std::vector<std::string>& names) const {
    std::vector<std::string> args = {"send-keys", "-t", "probe"};
    args.insert(args.end(), names.begin(), names.end());
    run(args);
  }
  // Waits up to five seconds for the pane to satisfy `ok`.
  bool wait_for(const std::function<bool()>& ok) const {
    for (int i = 0; i < 100; ++i) {
      if (ok()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // One more look after the last sleep, so that a change during the final 50 ms still counts.
    return ok();
  }
  bool wait_for_text(const std::string& text) const {
    return wait_for([&] { return capture().find(text) != std::string::npos; });
  }
  // Waits for the probe to end; its exit status as the shell reports it, or "" on time-out.
  std::string wait_for_status() const {
    std::string status;
    wait_for([&] {
      std::string text = capture();
      size_t at = text.find("status=");
      if (at == std::string::npos) return false;
      // The 7 skips "status=". With that text at 0 and the newline at 8, the length is 8 - 0 - 7 =
      // 1, a single digit.
      status = text.substr(at + 7, text.find('\n', at) - at - 7);
      return true;
    });
    return status;
  }
  // Each call captures the pane anew, so two calls can see different screens. Trailing spaces are
  // dropped, so expected rows are written without padding.
  std::string line(int row) const {  // row from 1
    std::stringstream lines(capture());
    std::string l;
    for (int i = 0; i < row && std::getline(lines, l);) ++i;
    while (!l.empty() && l.back() == ' ') l.pop_back();
    return l;
  }

 private:
  std::string tmux_;
  std::string socket_;
  bool started_ = false;
};

// This is a macro because GTEST_SKIP and ASSERT_TRUE return from the function they stand in, which
// has to be the test itself. Waiting for "q: quit" makes sure the probe has drawn its screen
// before a test looks at it or sends keys.
#define START_PROBE(pane)                                          \
  if (find_program("tmux").empty()) GTEST_SKIP() << "no tmux";     \
  ASSERT_TRUE((pane).started());                                   \
  ASSERT_TRUE((pane).wait_for_text("q: quit")) << (pane).capture()

TEST(TerminalBackend, DrawsTextBoxesAndAttributes) {
  TmuxPane pane(80, 25);
  START_PROBE(pane);
  EXPECT_EQ(pane.line(1), "  コンソール試験 console probe");
  EXPECT_TRUE(starts_with(pane.line(3), "┌───"));
  EXPECT_EQ(pane.line(4), "│ 日本語のテキスト                     │   colour 1 blue");
  EXPECT_TRUE(starts_with(pane.line(5), "│ ｶﾀｶﾅ half-width  "));
  EXPECT_TRUE(starts_with(pane.line(6), "│ [F1]  "));
  EXPECT_TRUE(starts_with(pane.line(8), "└─"));
  EXPECT_EQ(pane.line(12), "  reverse    underline  blink");  // hidden shows blank
  EXPECT_EQ(pane.line(15), "  lines 25");
  // The plain rows above lose all attributes, so colours and styles are checked in a second
  // capture that keeps the escape sequences.
  std::string escapes = pane.capture(true);
  EXPECT_NE(escapes.find("\x1b[7m"), std::string::npos);  // reverse title row
  EXPECT_NE(escapes.find("\x1b[4munderline"), std::string::npos);
  EXPECT_NE(escapes.find("\x1b[5mblink"), std::string::npos);
  EXPECT_NE(escapes.find("\x1b[91mcolour 2 red"), std::string::npos);    // bright red
  EXPECT_NE(escapes.find("\x1b[92m\xe2\x94\x82"), std::string::npos);    // green box
  EXPECT_NE(escapes.find("\x1b[40m"), std::string::npos);               // black background
  // The terminal's cursor stands at the grid's cursor.
  EXPECT_EQ(pane.format("#{cursor_x},#{cursor_y} #{cursor_flag} #{alternate_on}"), "2,19 1 1");
}

TEST(TerminalBackend, KeysBecomeKeyCodes) {
  TmuxPane pane(80, 25);
  START_PROBE(pane);
  // The probe echoes code and shift state in hex. For characters the high byte is the scan code
  // and the low byte the character: A gives 1D41, and C-a gives 1D01 from the same key with shift
  // state 10.
  struct Case {
    const char* tmux_key;
    const char* echo;
  } cases[] = {
      {"F1", "key 6200 shift 00"},    {"A", "key 1D41 shift 01"},   {"NPage", "key 3600 shift 00"},
      {"PPage", "key 3700 shift 00"}, {"Up", "key 3A00 shift 00"},  {"End", "key 3F00 shift 00"},
      {"S-F3", "key 8400 shift 01"},  {"Enter", "key 1C0D shift 00"}, {"Tab", "key 0F09 shift 00"},
      {"C-a", "key 1D01 shift 10"},   {"Space", "key 3420 shift 00"}, {"Escape", "key 001B shift 00"},
      {"C-c", "key 2B03 shift 10"},   {"F10", "key 6B00 shift 00"}, {"S-Down", "key 3D00 shift 01"},
  };
  for (const Case& c : cases) {
    pane.keys({c.tmux_key});
    // The echo appears some time after the key is sent, hence the wait. No two cases share a code,
    // so the row left by the previous key cannot pass for the new one.
    EXPECT_TRUE(pane.wait_for([&] { return pane.line(20) == std::string("  ") + c.echo; }))
        << c.tmux_key << ": " << pane.line(20);
  }
  // tmux counts the cursor from 0 while line() counts from 1, so this is the third column of row
  // 21, just below the echo.
  EXPECT_EQ(pane.format("#{cursor_x},#{cursor_y}"), "2,20");
}

TEST(TerminalBackend, QuitGivesTheTerminalBack) {
  TmuxPane pane(80, 25);
  START_PROBE(pane);
  pane.keys({"q"});
  EXPECT_EQ(pane.wait_for_status(), "0");
  // The first 0 means that the alternate screen has been left, the 1 that the cursor is visible
  // again.
  EXPECT_EQ(pane.format("#{alternate_on} #{cursor_flag}"), "0 1");
  EXPECT_NE(pane.capture().find("console_probe: done"), std::string::npos);
  EXPECT_EQ(pane.capture().find("q: quit"), std::string::npos);  // the screen is gone
}

// The x key ends the probe with status 3, which tells this way out from the normal quit with 0;
// the terminal must be restored just the same.
TEST(TerminalBackend, ExitWithoutClosingGivesTheTerminalBack) {
  TmuxPane pane(80, 25);
  START_PROBE(pane);
  pane.keys({"x"});
  EXPECT_EQ(pane.wait_for_status(), "3");
  EXPECT_EQ(pane.format("#{alternate_on} #{cursor_flag}"), "0 1");
}

TEST(TerminalBackend, CommandGetsTheTerminalInItsNormalMode) {
  TmuxPane pane(80, 25);
  START_PROBE(pane);
  pane.keys({"F3"});
  // Makes sure that keys arrive before the command runs, so that a failure later on points to the
  // switch back.
  ASSERT_TRUE(pane.wait_for([&] { return pane.line(20) == "  key 6400 shift 00"; }));
  pane.keys({"c"});
  ASSERT_TRUE(pane.wait_for_text("command running")) << pane.capture();
  EXPECT_EQ(pane.format("#{alternate_on} #{cursor_flag}"), "0 1");
  EXPECT_EQ(pane.capture().find("q: quit"), std::string::npos);
  // The command reads a cooked line: typed characters echo, RETURN ends the line.
  pane.keys({"hello", "Enter"});
  // Back: the screen is redrawn whole and keys come as before.
  ASSERT_TRUE(pane.wait_for_text("q: quit")) << pane.capture();
  EXPECT_EQ(pane.format("#{alternate_on}"), "1");
  EXPECT_EQ(pane.line(1), "  コンソール試験 console probe");
  // This is the code of the c that started the command (scan 2Bh, character 63h). Had the probe
  // received any of "hello" or the Enter, the row would show a later key.
  EXPECT_EQ(pane.line(20), "  key 2B63 shift 00");
  pane.keys({"Up"});
  EXPECT_TRUE(pane.wait_for([&] { return pane.line(20) == "  key 3A00 shift 00"; }));
  pane.keys({"q"});
  EXPECT_EQ(pane.wait_for_status(), "0");
  // The command wrote this on the normal screen, so it can be seen only after the probe has quit
  // and left the alternate one.
  EXPECT_NE(pane.capture().find("got hello"), std::string::npos);
}

TEST(TerminalBackend, SigtermGivesTheTerminalBack) {
  for (int sig : {SIGTERM, SIGHUP}) {
    TmuxPane pane(80, 25);
    START_PROBE(pane);
    std::string pid_line = pane.line(16);
    ASSERT_TRUE(starts_with(pid_line, "  pid ")) << pid_line;
    // The probe prints its process id on row 16; "  pid " is six characters long, so the number
    // starts at 6. The signal goes to the probe alone, and the shell survives to report 143 for
    // SIGTERM or 129 for SIGHUP.
    ASSERT_EQ(kill(std::stoi(pid_line.substr(6)), sig), 0);
    EXPECT_EQ(pane.wait_for_status(), std::to_string(128 + sig));
    EXPECT_EQ(pane.format("#{alternate_on} #{cursor_flag}"), "0 1");
    EXPECT_EQ(pane.capture().find("q: quit"), std::string::npos);
  }
}

TEST(TerminalBackend, ResizeRedrawsAndNeverFails) {
  TmuxPane pane(80, 25);
  START_PROBE(pane);
  pane.run({"resize-window", "-t", "probe", "-x", "50", "-y", "12"});
  // The key must arrive while the terminal is too small for the grid, so the test waits until tmux
  // reports the new size.
  ASSERT_TRUE(pane.wait_for([&] { return pane.format("#{pane_width}x#{pane_height}") == "50x12"; }));
  pane.keys({"F2"});
  pane.run({"resize-window", "-t", "probe", "-x", "100", "-y", "30"});
  ASSERT_TRUE(pane.wait_for([&] { return pane.format("#{pane_width}x#{pane_height}") == "100x30"; }));
  // Row 20 did not exist in the 12-line pane, so the echo of F2 can be checked only after growing;
  // it shows that the key was not lost.
  EXPECT_TRUE(pane.wait_for([&] { return pane.line(20) == "  key 6300 shift 00"; })) << pane.capture();
  EXPECT_EQ(pane.line(1), "  コンソール試験 console probe");
  EXPECT_EQ(pane.line(4), "│ 日本語のテキスト                     │   colour 1 blue");
  pane.keys({"q"});
  EXPECT_EQ(pane.wait_for_status(), "0");
}

TEST(TerminalBackend, AlternativeLineModeShowsTwentyLines) {
  TmuxPane pane(80, 30);
  START_PROBE(pane);
  EXPECT_EQ(pane.line(15), "  lines 30");
  EXPECT_EQ(pane.line(30), "  last line");
  pane.keys({"l"});
  ASSERT_TRUE(pane.wait_for([&] { return pane.line(15) == "  lines 20"; })) << pane.capture();
  // Row 20 is now the last row in use and still shows the l that switched the mode (scan 25h,
  // character 6Ch).
  EXPECT_EQ(pane.line(20), "  key 256C shift 00");
  // The rows below must be cleared, or "last line" would remain on row 30 from the 30-line screen.
  for (int row = 21; row <= 30; ++row) EXPECT_EQ(pane.line(row), "") << row;
  pane.keys({"l"});
  ASSERT_TRUE(pane.wait_for([&] { return pane.line(15) == "  lines 30"; })) << pane.capture();
  EXPECT_EQ(pane.line(30), "  last line");
}

TEST(TerminalBackend, TooSmallTerminalIsAClearError) {
  TmuxPane pane(79, 25);
  // START_PROBE does not fit here: it waits for the probe's screen, which never appears when the
  // width is one column short.
  if (find_program("tmux").empty()) GTEST_SKIP() << "no tmux";
  ASSERT_TRUE(pane.started());
  EXPECT_EQ(pane.wait_for_status(), "1");
  std::string text = pane.capture();
  text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());  // the line wraps
  EXPECT_NE(text.find("console_probe: the terminal is 79 x 25; at least 80 columns and 25 lines "
                      "are needed"),
            std::string::npos)
      << text;
  EXPECT_EQ(pane.format("#{alternate_on} #{cursor_flag}"), "0 1");
}

TEST(TerminalBackend, NotATerminal) {
  // Runs the probe directly, without a pane, so this test needs no tmux.
  RunResult r = run_program({probe_path()});  // standard input from /dev/null, output a pipe
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "console_probe: standard input and output must be a terminal\n");
}

}  // namespace
