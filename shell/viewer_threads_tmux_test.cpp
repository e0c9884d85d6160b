// The thread order on a real terminal: the rows of the NIFTY sample in thread order against
// the parents its titles name, and the place in the thread said with each title.
#include <gtest/gtest.h>
#include <string>

#include "tests/test_support.h"
#include "tests/tmux_pane.h"
#include "text/shell_quote.h"

namespace {

class ThreadsOnTerminal : public testing::TestWithParam<const char*> {};

TEST_P(ThreadsOnTerminal, RowsIndentedUnderTheirParentAndTheirPlaceSaid) {
  if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir dir;
  write_bytes(dir.file("VQ.DEF"), "TNL_SPEAK_LIST\t1\r\nTNL_VDM_STOP\t1\r\n");
  const std::string speech = dir.file("speech.log");
  TmuxPane pane(std::string("TERM=") + GetParam() + " TANLOG_SPEECH=log:" + shell_quote(speech) +
                " TNL_HIST= VQDEF=" + shell_quote(dir.file("VQ.DEF")) + " " +
                shell_quote(TANLOG_BIN) + " " + shell_quote(sample("nifty_new.log")) +
                "; echo \"EXIT=$?\"; sleep 60");
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.wait_for_text("FileName:")) << pane.screen();
  ASSERT_TRUE(pane.press("t", "  佐藤")) << pane.screen();
  // 00013 answers 00012 and 00021 answers 00020: each stands two columns in, under it,
  // after the read marks ("*": not read).
  EXPECT_EQ(pane.row(5).rfind("* 山田　太郎", 0), 0u) << pane.screen();
  EXPECT_NE(pane.row(6).find("  佐藤　花子    Re:新しいエディタの使い心地"), std::string::npos)
      << pane.screen();
  EXPECT_NE(pane.row(7).find("鈴木　一郎"), std::string::npos) << pane.screen();
  EXPECT_NE(pane.row(9).find("  高橋　明美"), std::string::npos) << pane.screen();
  pane.type("Down");
  pane.type("u");
  pane.type("j");
  pane.key("q");
  ASSERT_TRUE(pane.wait_for_text("EXIT=0")) << pane.screen();
  EXPECT_TRUE(speech_log_says(speech, "スレッド順"));
  EXPECT_TRUE(speech_log_says(speech, "スレッド 2件"));
  EXPECT_TRUE(speech_log_says(speech, "返信 1段目"));
  EXPECT_TRUE(speech_log_says(speech, "スレッド 1件"));
}

INSTANTIATE_TEST_SUITE_P(Terminals, ThreadsOnTerminal, testing::ValuesIn(TEST_TERMINALS),
                         terminal_test_name);

}  // namespace
