// The viewer on a log in UTF-8: the same title list as its Shift-JIS form, with the
// encoding and the count of characters without a Shift-JIS form after the file name.
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "tests/test_support.h"
#include "tests/tmux_pane.h"
#include "text/shell_quote.h"
#include "text/sjis.h"

namespace {

std::string viewer_command(const std::string& log, const std::string& options = "") {
  return "TANLOG_SPEECH=none TNL_HIST= VQDEF=/nonexistent " + shell_quote(TANLOG_BIN) + " " +
         options + shell_quote(log) + "; echo \"EXIT=$?\"; sleep 60";
}

// The screen from row 4 on, without the clock: what the list shows of the log.
std::string list_rows(const TmuxPane& pane) {
  std::string rows;
  for (int n = 4; n <= 25; ++n) rows += pane.row(n) + "\n";
  return without_clock(rows);
}

TEST(ViewerEncodings, AUtf8LogListsAsItsShiftJisFormWithANote) {
  if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir dir;
  const std::string original = read_bytes(sample("nifty_new.log"));
  // Both logs are named alike, so that the rows are the same.
  const std::string sjis_log = dir.file("sjis/nifty.log");
  const std::string utf8_log = dir.file("utf8/nifty.log");
  mkdir(dir.file("sjis").c_str(), 0700);
  mkdir(dir.file("utf8").c_str(), 0700);
  write_bytes(sjis_log, original);
  write_bytes(utf8_log, sjis_to_utf8(original) + "\xf0\x9f\x98\x80\xf0\x9f\x98\x81\r\n");

  TmuxPane sjis(viewer_command(sjis_log));
  TmuxPane utf8(viewer_command(utf8_log));
  ASSERT_TRUE(sjis.started() && utf8.started());
  ASSERT_TRUE(sjis.wait_for_text("新しいエディタの使い心地")) << sjis.screen();
  ASSERT_TRUE(utf8.wait_for_text("新しいエディタの使い心地")) << utf8.screen();
  EXPECT_EQ(list_rows(utf8), list_rows(sjis));
  EXPECT_NE(utf8.row(3).find("FileName:" + utf8_log), std::string::npos) << utf8.row(3);
  EXPECT_NE(utf8.row(3).find("[UTF-8 〓2]"), std::string::npos) << utf8.row(3);
  EXPECT_EQ(sjis.row(3).find("["), std::string::npos) << sjis.row(3);
  utf8.key("q");
  EXPECT_TRUE(utf8.wait_for_text("EXIT=0")) << utf8.screen();
}

// --encoding goes with the viewer as with the batch modes: the guess is overridden, so a
// UTF-8 log named Shift-JIS is read as its bytes stand (no note, other titles), and a name
// that is no encoding is a bad command line.
TEST(ViewerEncodings, TheEncodingOptionOverridesTheGuess) {
  if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir dir;
  const std::string utf8_log = dir.file("nifty.log");
  write_bytes(utf8_log, sjis_to_utf8(read_bytes(sample("nifty_new.log"))));
  {
    TmuxPane pane(viewer_command(utf8_log, "--encoding utf8 "));
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.wait_for_text("新しいエディタの使い心地")) << pane.screen();
    EXPECT_NE(pane.row(3).find("[UTF-8]"), std::string::npos) << pane.row(3);
    pane.key("q");
    EXPECT_TRUE(pane.wait_for_text("EXIT=0")) << pane.screen();
  }
  {
    TmuxPane pane(viewer_command(utf8_log, "--encoding=sjis "));
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.wait_for_text("FileName:" + utf8_log)) << pane.screen();
    EXPECT_EQ(pane.row(3).find("["), std::string::npos) << pane.row(3);
    EXPECT_EQ(pane.screen().find("新しいエディタの使い心地"), std::string::npos) << pane.screen();
    pane.key("q");
    EXPECT_TRUE(pane.wait_for_text("EXIT=0")) << pane.screen();
  }
  const RunResult bad = run_program({TANLOG_BIN, "--encoding", "latin1", utf8_log});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--encoding: 'latin1'"), std::string::npos) << bad.err;
}

}  // namespace
