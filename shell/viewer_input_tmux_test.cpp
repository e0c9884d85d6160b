// The viewer on a real terminal with unusual input and shared state: a log from a pipe
// (the keys then come from the terminal), terminals it cannot use, and two viewers that
// share one history.
#include <gtest/gtest.h>
#include <string>

#include "tests/test_support.h"
#include "tests/tmux_pane.h"
#include "text/shell_quote.h"
#include "text/sjis.h"

namespace {

// The pane's command: `viewer` (a shell command line running tanlog as TANLOG) with the
// speech log, then its exit status.
std::string pane_command(const ScratchDir& dir, const std::string& term, const std::string& viewer,
                         const std::string& vqdef = "/nonexistent") {
  return "export TERM=" + shell_quote(term) + " TANLOG=" + shell_quote(TANLOG_BIN) +
         " TANLOG_SPEECH=log:" + shell_quote(dir.file("speech.log")) +
         " TNL_HIST= VQDEF=" + shell_quote(vqdef) + "; " + viewer + "; echo \"EXIT=$?\"; sleep 60";
}

class ViewerInput : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
  }
  ScratchDir dir_;
};

// A log from a pipe is read whole: its titles and bodies are there, and the keys come
// from the terminal.
TEST_P(ViewerInput, ALogFromAPipe) {
  const std::string log = dir_.file("nifty.log");
  write_bytes(log, read_bytes(sample("nifty_new.log")));
  TmuxPane pane(
      pane_command(dir_, GetParam(), "cat " + shell_quote(log) + " | \"$TANLOG\" /nif -"));
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.wait_for_text("新しいエディタの使い心地")) << pane.screen();
  EXPECT_NE(pane.row(3).find("FileName:(standard input)"), std::string::npos) << pane.row(3);
  pane.type("Down");
  pane.type("Down");
  ASSERT_TRUE(pane.press("Enter", "一行ずつ読ませるときはカーソルで戻れるのが助かります。"))
      << pane.screen();
  ASSERT_TRUE(pane.press("Enter", "鈴木　一郎    朝の通信は速い")) << pane.screen();
  pane.key("q");
  ASSERT_TRUE(pane.wait_for_text("EXIT=0")) << pane.screen();
}

// 100,000 ESC bytes pasted at once are keys like any others (ESC ESC is ESC with Alt,
// which the screens have not): the viewer goes on taking keys and ends as usual.
TEST_P(ViewerInput, ALongRunOfEscBytes) {
  const std::string log = dir_.file("nifty.log");
  write_bytes(log, read_bytes(sample("nifty_new.log")));
  TmuxPane pane(pane_command(dir_, GetParam(), "\"$TANLOG\" " + shell_quote(log)));
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.wait_for_text("新しいエディタの使い心地")) << pane.screen();
  const std::string escapes = dir_.file("escapes");
  write_bytes(escapes, std::string(100000, '\x1b'));
  ASSERT_EQ(pane.run({"load-buffer", escapes}).status, 0);
  ASSERT_EQ(pane.run({"paste-buffer", "-d", "-t", pane.target()}).status, 0);
  pane.type("Down");
  pane.type("Down");
  ASSERT_TRUE(pane.press("Enter", "一行ずつ読ませるときはカーソルで戻れるのが助かります。"))
      << pane.screen();
  ASSERT_TRUE(pane.press("Enter", "鈴木　一郎    朝の通信は速い")) << pane.screen();
  pane.key("q");
  ASSERT_TRUE(pane.wait_for_text("EXIT=0")) << pane.screen();
}

INSTANTIATE_TEST_SUITE_P(Terminals, ViewerInput, testing::ValuesIn(TEST_TERMINALS),
                         terminal_test_name);

class ViewerOnTerminalEdges : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
  }
  ScratchDir dir_;
};

// A terminal that cannot place the cursor gets an error line and status 1 at once.
TEST_F(ViewerOnTerminalEdges, ATerminalThatCannotPlaceTheCursor) {
  const std::string log = dir_.file("nifty.log");
  write_bytes(log, read_bytes(sample("nifty_new.log")));
  TmuxPane pane(pane_command(
      dir_, "dumb", "\"$TANLOG\" " + shell_quote(log) + " 2>" + shell_quote(dir_.file("err"))));
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.wait_for_text("EXIT=1")) << pane.screen();
  EXPECT_EQ(read_bytes(dir_.file("err")),
            "tanlog: the terminal cannot place the cursor (TERM=dumb)\n");
}

// Two viewers share one history: each leaves its log at another title, one after the
// other, and both entries are in the history afterwards.
TEST_F(ViewerOnTerminalEdges, TwoViewersSharingAHistoryBothKeepTheirEntry) {
  const std::string a = dir_.file("a.log"), b = dir_.file("b.log");
  write_bytes(a, read_bytes(sample("nifty_new.log")));
  write_bytes(b, read_bytes(sample("nifty_new.log")));
  const std::string vqdef = dir_.file("VQ.DEF");
  write_bytes(vqdef, "TNL_VDM_STOP\t1\r\n");
  const std::string viewer = "TNL_HIST=" + shell_quote(dir_.path() + "/") + " \"$TANLOG\" ";
  const std::string history = dir_.file("tnl_hist.dat");
  write_bytes(history, "/old/one.log\t4\r\n");

  TmuxPane first(pane_command(dir_, "tmux-256color", viewer + shell_quote(a), vqdef));
  TmuxPane second(pane_command(dir_, "xterm", viewer + shell_quote(b), vqdef));
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(second.started());
  ASSERT_TRUE(first.wait_for_text("新しいエディタの使い心地")) << first.screen();
  ASSERT_TRUE(second.wait_for_text("新しいエディタの使い心地")) << second.screen();
  // Both have read the history; now the first moves two titles down and leaves.
  first.type("Down");
  first.type("Down");
  first.key("q");
  ASSERT_TRUE(first.wait_for_text("EXIT=0")) << first.screen();
  EXPECT_EQ(read_bytes(history), a + "\t2\r\n/old/one.log\t4\r\n");
  second.type("Down");
  second.key("q");
  ASSERT_TRUE(second.wait_for_text("EXIT=0")) << second.screen();
  EXPECT_EQ(read_bytes(history), b + "\t1\r\n" + a + "\t2\r\n/old/one.log\t4\r\n");
}

}  // namespace
