// File names with escape sequences and newlines, on a real terminal: wherever the viewer
// and the batch mode print or show such a name, the terminal shows stand-ins, and its
// title, its colours and the lines before the program stay as they were.
#include <unistd.h>

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

#include "tests/test_support.h"
#include "tests/tmux_pane.h"
#include "text/shell_quote.h"

namespace {

// A name that would set the terminal's title, clear it, turn it red and split the line,
// and how it is shown.
const std::string HOSTILE = "\x1b]0;PWNED\x07\x1b[2J\x1b[31mred\nx.kzd";
const std::string HOSTILE_SHOWN = "^[]0;PWNED^G^[[2J^[[31mred^Jx.kzd";
const std::string TITLE = "KEEP";

class NamesOnTerminal : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
    // The name reaches the shell through a file, so no layer of quoting touches it.
    write_bytes(dir_.file("name"), HOSTILE);
  }

  // The pane's command: the title set, a line written, then `commands` run in the
  // scratch directory with "$NAME" the hostile name and "$TANLOG" the program.
  std::string pane_command(const std::string& commands) const {
    return "printf '\\033]2;" + TITLE + "\\033\\\\'; printf 'before the viewer\\n'; cd " +
           shell_quote(dir_.path()) + "; unset KZ; export TERM=" + shell_quote(GetParam()) +
           " TANLOG=" + shell_quote(TANLOG_BIN) +
           " TANLOG_SPEECH=none TNL_HIST= VQDEF=/nonexistent" + " NAME=\"$(cat name)\"; " +
           commands + "; sleep 60";
  }

  // Nothing the names held has reached the terminal: its title is the one set, and no
  // cell is red.
  static void expect_terminal_untouched(const TmuxPane& pane) {
    EXPECT_EQ(pane.format("#{pane_title}"), TITLE);
    const std::string coloured = pane.screen(true);
    EXPECT_EQ(coloured.find("\x1b[31m"), std::string::npos) << coloured;
  }

  ScratchDir dir_;
};

// A name that is there but cannot be opened (a loop of links, even for root): the
// viewer's error line and --count's both show it on one line.
TEST_P(NamesOnTerminal, ErrorLinesShowStandIns) {
  ASSERT_EQ(symlink(HOSTILE.c_str(), dir_.file(HOSTILE).c_str()), 0);
  TmuxPane pane(
      pane_command("\"$TANLOG\" \"$NAME\"; echo \"EXIT=$?\"; "
                   "\"$TANLOG\" --count \"$NAME\"; echo \"COUNT=$?\""));
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.wait_for_text("COUNT=1")) << pane.screen();
  EXPECT_EQ(pane.row(1), "before the viewer");
  EXPECT_EQ(pane.row(2), "");
  EXPECT_EQ(pane.row(3), "オープンできない:" + HOSTILE_SHOWN);
  EXPECT_EQ(pane.row(4), "EXIT=1");
  EXPECT_EQ(pane.row(5), "オープンできない:" + HOSTILE_SHOWN);
  EXPECT_EQ(pane.row(6), "COUNT=1");
  expect_terminal_untouched(pane);
}

// The file selection window lists such names, the title list's file-name row shows the
// one opened, and when it has gone before it is chosen again the error line names it.
TEST_P(NamesOnTerminal, FileSelectionAndFileNameRowShowStandIns) {
  const std::string log = read_bytes(sample("sample.kzd"));
  write_bytes(dir_.file("\x1b[2J.kzd"), log);
  write_bytes(dir_.file(HOSTILE), log);
  TmuxPane pane(pane_command("\"$TANLOG\"; echo \"EXIT=$?\""));
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.wait_for_text("^[[2J   .kzd")) << pane.screen();
  EXPECT_EQ(pane.row(5), "│ ^[[2J   .kzd" + std::string(65, ' ') + "│");
  // Shown whole: the list takes two columns for it.
  EXPECT_EQ(pane.row(6), "│ " + HOSTILE_SHOWN + std::string(77 - HOSTILE_SHOWN.size(), ' ') + "│");
  EXPECT_EQ(pane.format("#{pane_title}"), TITLE);

  pane.type("Down");
  ASSERT_TRUE(pane.press("Enter", "新しいエディタの使い心地")) << pane.screen();
  EXPECT_NE(pane.row(3).find("FileName:" + HOSTILE_SHOWN), std::string::npos) << pane.row(3);
  EXPECT_EQ(pane.format("#{pane_title}"), TITLE);

  ASSERT_TRUE(pane.press("f", "^[[2J   .kzd")) << pane.screen();
  ASSERT_EQ(std::remove(dir_.file(HOSTILE).c_str()), 0);
  pane.type("Down");
  pane.key("Enter");
  ASSERT_TRUE(pane.wait_for_text("EXIT=1")) << pane.screen();
  EXPECT_EQ(pane.row(1), "before the viewer");
  EXPECT_EQ(pane.row(3), "ファイル無し:" + HOSTILE_SHOWN);
  EXPECT_EQ(pane.row(4), "EXIT=1");
  expect_terminal_untouched(pane);
}

INSTANTIATE_TEST_SUITE_P(Terminals, NamesOnTerminal, testing::ValuesIn(TEST_TERMINALS),
                         terminal_test_name);

}  // namespace
