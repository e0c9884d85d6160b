// The viewer on an archive of several logs: the members are listed as files are, RETURN
// opens one under the name ARCHIVE:MEMBER, which the history keeps; ESC in the list
// leaves as ESC in the file selection does.
#include <gtest/gtest.h>
#include <string>

#include "tests/archive_fixtures.h"
#include "tests/test_support.h"
#include "tests/tmux_pane.h"
#include "text/shell_quote.h"
#include "text/sjis.h"

namespace {

TEST(ViewerArchives, MembersAreListedAndOneOpens) {
  if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir dir;
  const std::string archive = dir.file("logs.lzh");
  write_bytes(archive,
              lzh_member(utf8_to_sjis("ニフティ会議室.log"), read_bytes(sample("nifty_new.log"))) +
                  lzh_member("abcnet.log", read_bytes(sample("abcnet.log"))) + '\0');
  write_bytes(dir.file("VQ.DEF"), "TNL_VDM_STOP 1\r\n");
  const std::string run = "TANLOG_SPEECH=none VQDEF=" + shell_quote(dir.file("VQ.DEF")) +
                          " TNL_HIST=" + shell_quote(dir.path() + "/") + " " +
                          shell_quote(TANLOG_BIN) + " " + shell_quote(archive) +
                          "; echo \"EXIT=$?\"; sleep 60";
  {
    TmuxPane pane(run);
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.wait_for_text("abcnet  .log")) << pane.screen();
    EXPECT_NE(pane.screen().find("ニフティ会議室"), std::string::npos) << pane.screen();
    EXPECT_NE(pane.screen().find("FileName:" + archive), std::string::npos) << pane.screen();
    pane.type("Down");
    ASSERT_TRUE(pane.press("Enter", "春の写真展のお知らせ")) << pane.screen();
    EXPECT_NE(pane.row(3).find("FileName:" + archive + ":abcnet.log"), std::string::npos)
        << pane.row(3);
    // A member is no file of its own: V Z says so instead of starting the editor on
    // "ARCHIVE:MEMBER".
    pane.key("Enter");
    pane.type("v");
    ASSERT_TRUE(pane.press("z", "アーカイブから読んだログはエディタで開けません")) << pane.screen();
    pane.key("Escape");
    ASSERT_TRUE(pane.wait_for([](const std::string& screen) {
      return screen.find("会期は五月二十日") == std::string::npos;
    })) << pane.screen();
    pane.key("q");
    ASSERT_TRUE(pane.wait_for_text("EXIT=0")) << pane.screen();
  }
  EXPECT_NE(read_bytes(dir.file("tnl_hist.dat")).find("logs.lzh:abcnet.log"), std::string::npos);
  {
    // ESC in the member list ends the viewer named with the archive.
    TmuxPane pane(run);
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.wait_for_text("abcnet  .log")) << pane.screen();
    pane.key("Escape");
    EXPECT_TRUE(pane.wait_for_text("EXIT=0")) << pane.screen();
  }
}

// Members that look alike but for their ends are shown whole, and spoken whole; a name
// that is neither UTF-8 nor Shift-JIS is shown with stand-ins and opens, under the
// reference the history keeps.
TEST(ViewerArchives, LongAndUnreadableNamesAreShownWholeAndOpen) {
  if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir dir;
  const std::string archive = dir.file("forum.lzh");
  const std::string nifty = read_bytes(sample("nifty_new.log"));
  write_bytes(archive, lzh_member("forum/room01/nif1.log", nifty) +
                           lzh_member("forum/room01/nif2.log", nifty) +
                           lzh_member("ニフティ会議室.log", nifty) +
                           lzh_member("nif\x81\xfe.log", read_bytes(sample("abcnet.log"))) + '\0');
  write_bytes(dir.file("VQ.DEF"), "TNL_VDM_STOP\t1\r\nTNL_SPEAK_LIST\t1\r\n");
  const std::string speech = dir.file("speech.log");
  const std::string run =
      "TANLOG_SPEECH=log:" + shell_quote(speech) + " VQDEF=" + shell_quote(dir.file("VQ.DEF")) +
      " TNL_HIST=" + shell_quote(dir.path() + "/") + " " + shell_quote(TANLOG_BIN) + " /abc " +
      shell_quote(archive) + "; echo \"EXIT=$?\"; sleep 60";
  TmuxPane pane(run);
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.wait_for_text("forum/room01/nif2.log")) << pane.screen();
  EXPECT_NE(pane.row(5).find("forum/room01/nif1.log"), std::string::npos) << pane.screen();
  EXPECT_NE(pane.row(7).find("ニフティ会議室.log"), std::string::npos) << pane.screen();
  EXPECT_NE(pane.row(8).find("nif??   .log"), std::string::npos) << pane.screen();
  pane.type("Down");
  EXPECT_TRUE(pane.wait_for(
      [&](const std::string&) { return speech_log_says(speech, "forum/room01/nif2.log"); }));
  pane.type("Down");
  pane.type("Down");
  ASSERT_TRUE(pane.press("Enter", "春の写真展のお知らせ")) << pane.screen();
  EXPECT_NE(pane.row(3).find("FileName:" + archive + ":nif%81%FE.log"), std::string::npos)
      << pane.row(3);
  pane.key("q");
  ASSERT_TRUE(pane.wait_for_text("EXIT=0")) << pane.screen();
  EXPECT_NE(read_bytes(dir.file("tnl_hist.dat")).find("forum.lzh:nif%81%FE.log"),
            std::string::npos);
}

}  // namespace
