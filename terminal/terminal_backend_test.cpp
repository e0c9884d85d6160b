// The terminal backend in a real terminal: console_probe runs in a tmux pane of its own
// tmux server, and the tests look at the pane as a user would.
#include "terminal/terminal_backend.h"

#include <signal.h>

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "tests/tmux_pane.h"

namespace {

bool starts_with(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

std::string probe_path() { return std::string(TANLOG_BIN_DIR) + "/console_probe"; }

// The pane's command: the probe, and after it the shell reports its status and keeps the
// pane open, so that the tests see the terminal as the probe left it.
std::string probe_command() {
  return "env TERM=tmux-256color '" + probe_path() + "'; printf 'status=%s\\n' $?; exec sleep 60";
}

// Waits for the probe to end; its exit status as the shell reports it, or "" on time-out.
std::string wait_for_status(const TmuxPane& pane) {
  std::string status;
  pane.wait_for([&](const std::string& text) {
    size_t at = text.find("status=");
    if (at == std::string::npos) return false;
    status = text.substr(at + 7, text.find('\n', at) - at - 7);
    return true;
  });
  return status;
}

// Waits for row `n` of the pane to read `text`.
bool wait_for_row(const TmuxPane& pane, int n, const std::string& text) {
  return pane.wait_for([&](const std::string&) { return pane.row(n) == text; });
}

// Waits for the pane to be `size` ("COLUMNSxROWS").
bool wait_for_size(const TmuxPane& pane, const std::string& size) {
  return pane.wait_for(
      [&](const std::string&) { return pane.format("#{pane_width}x#{pane_height}") == size; });
}

// Cells of the pane (trailing blanks included) whose background is not black, from the
// pane's text with its attributes as SGR sequences.
int cells_off_black(const TmuxPane& pane) {
  std::string s = pane.run({"capture-pane", "-p", "-e", "-N", "-t", pane.target()}).out;
  int off = 0;
  bool black = false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
      size_t end = s.find_first_of("ABCDEFGHJKSTfmsu", i + 2);
      if (end == std::string::npos) break;
      if (s[end] == 'm') {
        std::vector<int> params;
        std::string num;
        for (size_t k = i + 2; k <= end; ++k) {
          if (s[k] == ';' || k == end) {
            params.push_back(num.empty() ? 0 : std::stoi(num));
            num.clear();
          } else {
            num += s[k];
          }
        }
        for (size_t k = 0; k < params.size(); ++k) {
          int p = params[k];
          if (p == 38 || p == 48) {  // 38;5;N or 38;2;R;G;B
            if (p == 48) black = k + 2 < params.size() && params[k + 1] == 5 && params[k + 2] == 0;
            k += k + 1 < params.size() && params[k + 1] == 2 ? 4u : 2u;
          } else if (p == 0 || p == 49 || (p >= 41 && p <= 47) || (p >= 100 && p <= 107)) {
            black = false;
          } else if (p == 40) {
            black = true;
          }
        }
      }
      i = end;
      continue;
    }
    if (s[i] != '\n' && !black) ++off;
  }
  return off;
}

#define START_PROBE(pane)                                \
  if (!TmuxPane::available()) GTEST_SKIP() << "no tmux"; \
  ASSERT_TRUE((pane).started());                         \
  ASSERT_TRUE((pane).wait_for_text("q: quit")) << (pane).screen()

TEST(TerminalBackend, DrawsTextBoxesAndAttributes) {
  TmuxPane pane(probe_command(), 80, 25);
  START_PROBE(pane);
  EXPECT_EQ(pane.row(1), "  コンソール試験 console probe");
  EXPECT_TRUE(starts_with(pane.row(3), "┌───"));
  EXPECT_EQ(pane.row(4), "│ 日本語のテキスト                     │   colour 1 blue");
  EXPECT_TRUE(starts_with(pane.row(5), "│ ｶﾀｶﾅ half-width  "));
  EXPECT_TRUE(starts_with(pane.row(6), "│ [F1]  "));
  EXPECT_TRUE(starts_with(pane.row(8), "└─"));
  EXPECT_EQ(pane.row(12), "  reverse    underline  blink");  // hidden shows blank
  EXPECT_EQ(pane.row(15), "  lines 25");
  std::string escapes = pane.screen(true);
  EXPECT_NE(escapes.find("\x1b[7m"), std::string::npos);  // reverse title row
  EXPECT_NE(escapes.find("\x1b[4munderline"), std::string::npos);
  EXPECT_NE(escapes.find("\x1b[5mblink"), std::string::npos);
  EXPECT_NE(escapes.find("\x1b[91mcolour 2 red"), std::string::npos);  // bright red
  EXPECT_NE(escapes.find("\x1b[92m\xe2\x94\x82"), std::string::npos);  // green box
  EXPECT_NE(escapes.find("\x1b[40m"), std::string::npos);              // black background
  // The terminal's cursor stands at the grid's cursor.
  EXPECT_EQ(pane.format("#{cursor_x},#{cursor_y} #{cursor_flag} #{alternate_on}"), "2,19 1 1");
}

TEST(TerminalBackend, KeysBecomeKeyCodes) {
  TmuxPane pane(probe_command(), 80, 25);
  START_PROBE(pane);
  struct Case {
    const char* tmux_key;
    const char* echo;
  } cases[] = {
      {"F1", "key 6200 shift 00"},     {"A", "key 1D41 shift 01"},
      {"NPage", "key 3600 shift 00"},  {"PPage", "key 3700 shift 00"},
      {"Up", "key 3A00 shift 00"},     {"End", "key 3F00 shift 00"},
      {"S-F3", "key 8400 shift 01"},   {"Enter", "key 1C0D shift 00"},
      {"Tab", "key 0F09 shift 00"},    {"C-a", "key 1D01 shift 10"},
      {"Space", "key 3420 shift 00"},  {"Escape", "key 001B shift 00"},
      {"C-c", "key 2B03 shift 10"},    {"F10", "key 6B00 shift 00"},
      {"S-Down", "key 3D00 shift 01"},
  };
  for (const Case& c : cases) {
    pane.keys({c.tmux_key});
    EXPECT_TRUE(wait_for_row(pane, 20, std::string("  ") + c.echo))
        << c.tmux_key << ": " << pane.row(20);
  }
  EXPECT_EQ(pane.format("#{cursor_x},#{cursor_y}"), "2,20");
}

TEST(TerminalBackend, QuitGivesTheTerminalBack) {
  TmuxPane pane(probe_command(), 80, 25);
  START_PROBE(pane);
  pane.keys({"q"});
  EXPECT_EQ(wait_for_status(pane), "0");
  EXPECT_EQ(pane.format("#{alternate_on} #{cursor_flag}"), "0 1");
  EXPECT_NE(pane.screen().find("console_probe: done"), std::string::npos);
  EXPECT_EQ(pane.screen().find("q: quit"), std::string::npos);  // the screen is gone
}

TEST(TerminalBackend, ExitWithoutClosingGivesTheTerminalBack) {
  TmuxPane pane(probe_command(), 80, 25);
  START_PROBE(pane);
  pane.keys({"x"});
  EXPECT_EQ(wait_for_status(pane), "3");
  EXPECT_EQ(pane.format("#{alternate_on} #{cursor_flag}"), "0 1");
}

TEST(TerminalBackend, CommandGetsTheTerminalInItsNormalMode) {
  TmuxPane pane(probe_command(), 80, 25);
  START_PROBE(pane);
  pane.keys({"F3"});
  ASSERT_TRUE(wait_for_row(pane, 20, "  key 6400 shift 00"));
  pane.keys({"c"});
  ASSERT_TRUE(pane.wait_for_text("command running")) << pane.screen();
  EXPECT_EQ(pane.format("#{alternate_on} #{cursor_flag}"), "0 1");
  EXPECT_EQ(pane.screen().find("q: quit"), std::string::npos);
  // The command reads a cooked line: typed characters echo, RETURN ends the line.
  pane.keys({"hello", "Enter"});
  // Back: the screen is redrawn whole and keys come as before.
  ASSERT_TRUE(pane.wait_for_text("q: quit")) << pane.screen();
  EXPECT_EQ(pane.format("#{alternate_on}"), "1");
  EXPECT_EQ(pane.row(1), "  コンソール試験 console probe");
  EXPECT_EQ(pane.row(20), "  key 2B63 shift 00");
  pane.keys({"Up"});
  EXPECT_TRUE(wait_for_row(pane, 20, "  key 3A00 shift 00"));
  pane.keys({"q"});
  EXPECT_EQ(wait_for_status(pane), "0");
  EXPECT_NE(pane.screen().find("got hello"), std::string::npos);
}

TEST(TerminalBackend, SigtermGivesTheTerminalBack) {
  for (int sig : {SIGTERM, SIGHUP}) {
    TmuxPane pane(probe_command(), 80, 25);
    START_PROBE(pane);
    std::string pid_line = pane.row(16);
    ASSERT_TRUE(starts_with(pid_line, "  pid ")) << pid_line;
    ASSERT_EQ(kill(std::stoi(pid_line.substr(6)), sig), 0);
    EXPECT_EQ(wait_for_status(pane), std::to_string(128 + sig));
    EXPECT_EQ(pane.format("#{alternate_on} #{cursor_flag}"), "0 1");
    EXPECT_EQ(pane.screen().find("q: quit"), std::string::npos);
  }
}

TEST(TerminalBackend, ResizeRedrawsAndNeverFails) {
  TmuxPane pane(probe_command(), 80, 25);
  START_PROBE(pane);
  pane.run({"resize-window", "-t", pane.target(), "-x", "50", "-y", "12"});
  ASSERT_TRUE(wait_for_size(pane, "50x12"));
  pane.keys({"F2"});
  pane.run({"resize-window", "-t", pane.target(), "-x", "100", "-y", "30"});
  ASSERT_TRUE(wait_for_size(pane, "100x30"));
  EXPECT_TRUE(wait_for_row(pane, 20, "  key 6300 shift 00")) << pane.screen();
  EXPECT_EQ(pane.row(1), "  コンソール試験 console probe");
  EXPECT_EQ(pane.row(4), "│ 日本語のテキスト                     │   colour 1 blue");
  pane.keys({"q"});
  EXPECT_EQ(wait_for_status(pane), "0");
}

TEST(TerminalBackend, AlternativeLineModeShowsTwentyLines) {
  TmuxPane pane(probe_command(), 80, 30);
  START_PROBE(pane);
  EXPECT_EQ(pane.row(15), "  lines 30");
  EXPECT_EQ(pane.row(30), "  last line");
  pane.keys({"l"});
  ASSERT_TRUE(wait_for_row(pane, 15, "  lines 20")) << pane.screen();
  EXPECT_EQ(pane.row(20), "  key 256C shift 00");
  for (int row = 21; row <= 30; ++row) EXPECT_EQ(pane.row(row), "") << row;
  pane.keys({"l"});
  ASSERT_TRUE(wait_for_row(pane, 15, "  lines 30")) << pane.screen();
  EXPECT_EQ(pane.row(30), "  last line");
}

TEST(TerminalBackend, EveryCellOnABlackBackground) {
  TmuxPane pane(probe_command(), 80, 30);
  START_PROBE(pane);
  // The terminal may show a screen half drawn for a moment: wait for it whole.
  auto all_black = [&pane] {
    return pane.wait_for([&pane](const std::string&) { return cells_off_black(pane) == 0; });
  };
  // Hidden cells included.
  ASSERT_TRUE(wait_for_row(pane, 30, "  last line"));
  EXPECT_TRUE(all_black()) << pane.screen(true);
  // The rows the alternative line mode does not show are blank on black as well.
  pane.keys({"l"});
  ASSERT_TRUE(wait_for_row(pane, 15, "  lines 20")) << pane.screen();
  EXPECT_TRUE(all_black()) << pane.screen(true);
}

TEST(TerminalBackend, TooSmallTerminalIsAClearError) {
  TmuxPane pane(probe_command(), 79, 25);
  if (!TmuxPane::available()) GTEST_SKIP() << "no tmux";
  ASSERT_TRUE(pane.started());
  EXPECT_EQ(wait_for_status(pane), "1");
  std::string text = pane.screen();
  text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());  // the line wraps
  EXPECT_NE(text.find("console_probe: the terminal is 79 x 25; at least 80 columns and 25 lines "
                      "are needed"),
            std::string::npos)
      << text;
  EXPECT_EQ(pane.format("#{alternate_on} #{cursor_flag}"), "0 1");
}

TEST(TerminalBackend, NotATerminal) {
  RunResult r = run_program({probe_path()});  // standard input from /dev/null, output a pipe
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "console_probe: standard output must be a terminal\n");
}

// Terminals the backend cannot use, in a real terminal: one that cannot place the cursor
// and one that is not known; the TERM value in the error line is cut to 40 bytes with its
// control bytes as visible stand-ins.
TEST(TerminalBackend, TerminalsThatCannotBeUsedGetAnErrorLine) {
  if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
  const std::string long_term = "x\x1b[31m" + std::string(60, 'y');
  struct Case {
    std::string term, line;
  } cases[] = {
      {"dumb", "console_probe: the terminal cannot place the cursor (TERM=dumb)"},
      {long_term,
       "console_probe: cannot use the terminal (TERM=x^[[31m" + std::string(34, 'y') + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ScratchDir dir;
    const std::string err = dir.file("err");
    write_bytes(dir.file("term"), c.term);
    // ncurses keeps its pre-screen after a newterm that failed: under the leak checker
    // that would be reported at exit, so leaks are not checked in this run.
    TmuxPane pane("env ASAN_OPTIONS=detect_leaks=0 TERM=\"$(cat '" + dir.file("term") + "')\" '" +
                  probe_path() + "' 2>'" + err + "'; printf 'status=%s\\n' $?; exec sleep 60");
    ASSERT_TRUE(pane.started());
    EXPECT_EQ(wait_for_status(pane), "1");
    EXPECT_EQ(read_bytes(err), c.line + "\n");
  }
}

// With standard input not a terminal (it may carry a log), the keys come from /dev/tty.
TEST(TerminalBackend, KeysFromTheTerminalWhenStandardInputIsAPipe) {
  if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxPane pane("true | env TERM=tmux-256color '" + probe_path() +
                "'; printf 'status=%s\\n' $?; exec sleep 60");
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.wait_for_text("probe"));
  pane.key("q");
  EXPECT_EQ(wait_for_status(pane), "0");
}

}  // namespace
