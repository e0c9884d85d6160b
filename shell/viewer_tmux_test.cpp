// The viewer on a real terminal: tanlog runs in a tmux pane of its own server, keys are
// sent one at a time as a user types them, and the pane is read back as the user sees it.
#include <gtest/gtest.h>
#include <string>

#include "tests/test_support.h"
#include "tests/tmux_pane.h"
#include "text/shell_quote.h"
#include "text/sjis.h"

namespace {

// Shell quoting for the pane's command line.
// tanlog with its arguments, the speech log and the state of the terminal after it.
std::string viewer_command(const ScratchDir& dir, const std::string& args,
                           const std::string& vqdef = "/nonexistent") {
  // Clips (SHIFT+F9 appends one) go to the scratch directory, not where the tests run.
  return "printf 'before the viewer\\n'; TANLOG_SPEECH=log:" + shell_quote(dir.file("speech.log")) +
         " VQ_CLIP=" + shell_quote(dir.file("tanlog")) + " TNL_HIST= VQDEF=" + shell_quote(vqdef) +
         " " + shell_quote(TANLOG_BIN) + " " + args + "; echo \"EXIT=$?\"; stty -a > " +
         shell_quote(dir.file("stty")) + "; sleep 60";
}

class ViewerOnTerminal : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
  }
  ScratchDir dir_;
};

TEST_F(ViewerOnTerminal, OpenPageReadAndQuitLeavesTheTerminalClean) {
  const std::string log = dir_.file("nifty.log");
  write_bytes(log, read_bytes(sample("nifty_new.log")));
  TmuxPane pane(viewer_command(dir_, shell_quote(log)));
  ASSERT_TRUE(pane.started());

  // The title list of the sample.
  ASSERT_TRUE(pane.wait_for_text("新しいエディタの使い心地")) << pane.screen();
  EXPECT_EQ(pane.row(1), "      <<< Ｔａｎｌｏｇ Ver 1.01 >>>");
  EXPECT_NE(pane.row(3).find("FileName:" + log), std::string::npos);
  EXPECT_NE(pane.row(25).find("File  VDM On"), std::string::npos);

  // The third message, read aloud to the end of the log; then back over it by hand.
  pane.type("Down");
  pane.type("Down");
  ASSERT_TRUE(pane.press("Enter", "一行ずつ読ませるときはカーソルで戻れるのが助かります。"))
      << pane.screen();
  EXPECT_NE(pane.row(3).find("Re:読み上げソフトの話"), std::string::npos);
  EXPECT_EQ(pane.row(5), "私も同じ使い方です。");

  // Previous message with PageUp (ROLL DOWN) from the top of the page.
  ASSERT_TRUE(pane.press("PageUp", "見出しだけ聞いて")) << pane.screen();
  EXPECT_NE(pane.row(3).find("山田　太郎    読み上げソフトの話"), std::string::npos);

  // Back to the list, and quit.
  ASSERT_TRUE(pane.press("Enter", "鈴木　一郎    朝の通信は速い")) << pane.screen();
  pane.key("q");
  ASSERT_TRUE(pane.wait_for_text("EXIT=0")) << pane.screen();
  const std::string after = pane.screen();
  EXPECT_EQ(pane.row(1), "before the viewer");
  EXPECT_EQ(pane.row(2), "EXIT=0");
  EXPECT_EQ(after.find("Ｔａｎｌｏｇ"), std::string::npos);

  const std::string stty = read_bytes(dir_.file("stty"));
  EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
  EXPECT_EQ(stty.find("-icanon"), std::string::npos) << stty;
  EXPECT_EQ(stty.find("-echo "), std::string::npos) << stty;

  const std::string speech = read_bytes(dir_.file("speech.log"));
  EXPECT_NE(speech.find("say\t私も同じ使い方です。\n"), std::string::npos) << speech;
  EXPECT_NE(speech.find("say\tたいとる:\nsay\t未読 高橋　明美    Re:読み上げソフトの話\n"),
            std::string::npos)
      << speech;
}

TEST_F(ViewerOnTerminal, PagingCharacterStepsAndHelp) {
  std::string bytes;
  for (int n = 0; n < 100; ++n)
    bytes +=
        "Subject: title " + std::to_string(n) + "\r\n" + utf8_to_sjis("日本語の本文です") + "\r\n";
  const std::string log = dir_.file("awa.txt");
  write_bytes(log, bytes);
  // Automatic reading starts switched off.
  write_bytes(dir_.file("VQ.DEF"), "TNL_VDM_STOP\t1\r\n");
  TmuxPane pane(viewer_command(dir_, "/awa " + shell_quote(log), dir_.file("VQ.DEF")));
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.wait_for_text("Subject: title 18")) << pane.screen();

  ASSERT_TRUE(pane.press("PageDown", "Subject: title 36")) << pane.screen();
  EXPECT_EQ(pane.row(5).substr(0, 22), "│* Subject: title 18");

  ASSERT_TRUE(pane.press("End", "Help Window")) << pane.screen();
  EXPECT_NE(pane.row(11).find("タイトル選択"), std::string::npos);
  pane.key("Escape");
  ASSERT_TRUE(pane.wait_for(
      [](const std::string& s) { return s.find("Help Window") == std::string::npos; }));

  ASSERT_TRUE(pane.press("Enter", "日本語の本文です")) << pane.screen();
  EXPECT_NE(pane.row(3).find("Subject: title 18"), std::string::npos);
  pane.type("Tab");
  pane.type("Right");
  pane.key("Right");
  ASSERT_TRUE(pane.wait_for([&](const std::string&) {
    return read_bytes(dir_.file("speech.log")).find("say\t本\n") != std::string::npos;
  })) << read_bytes(dir_.file("speech.log"));
  const std::string speech = read_bytes(dir_.file("speech.log"));
  EXPECT_NE(speech.find("say\t日\nsay\t本\nsay\t語\n"), std::string::npos) << speech;

  pane.key("F10");
  ASSERT_TRUE(pane.wait_for_text("EXIT=0")) << pane.screen();
}

// The keys that terminal descriptions disagree about, under each TERM a pane commonly has:
// tmux sends the xterm forms with modifiers (SHIFT+F2 as ESC [ 1 ; 2 Q) and Home and End as
// ESC [ 1 ~ and ESC [ 4 ~, whatever TERM says.
TEST_F(ViewerOnTerminal, ShiftedFunctionKeysHomeEndAndAltOnEveryTerm) {
  std::string bytes;
  for (int n = 0; n < 3; ++n)
    bytes += "Subject: title " + std::to_string(n) + "\r\n" +
             utf8_to_sjis("本文" + std::to_string(n) + "です") + "\r\n";
  const std::string log = dir_.file("awa.txt");
  write_bytes(log, bytes);
  write_bytes(dir_.file("VQ.DEF"), "TNL_VDM_STOP\t1\r\n");
  for (const char* term :
       {"screen-256color", "xterm-256color", "tmux-256color", "screen", "xterm"}) {
    SCOPED_TRACE(term);
    TmuxPane pane("export TERM=" + std::string(term) + "; " +
                  viewer_command(dir_, "/awa " + shell_quote(log), dir_.file("VQ.DEF")));
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.wait_for_text("Subject: title 2")) << pane.screen();

    // SHIFT+F2 is F2, the speech switch; it does not end the program.
    ASSERT_TRUE(pane.press("S-F2", "VDM On")) << pane.screen();
    ASSERT_TRUE(pane.press("S-F2", "VDM Of")) << pane.screen();
    // Alt+q is no key; End is HELP.
    pane.type("M-q");
    ASSERT_TRUE(pane.press("End", "Help Window")) << pane.screen();
    pane.key("Escape");
    ASSERT_TRUE(pane.wait_for([](const std::string& s) {
      return s.find("Help Window") == std::string::npos;
    })) << pane.screen();

    // In a message SHIFT+F9 and Alt+q leave it open; Home restarts the reading aloud,
    // which goes on to the last message.
    ASSERT_TRUE(pane.press("Enter", "本文0です")) << pane.screen();
    pane.type("S-F9");
    pane.type("M-q");
    EXPECT_NE(pane.row(3).find("Subject: title 0"), std::string::npos) << pane.screen();
    EXPECT_EQ(pane.screen().find("EXIT="), std::string::npos) << pane.screen();
    ASSERT_TRUE(pane.press("Home", "本文2です")) << pane.screen();
    EXPECT_NE(pane.row(3).find("Subject: title 2"), std::string::npos) << pane.screen();
    pane.key("q");
    ASSERT_TRUE(pane.wait_for_text("EXIT=0")) << pane.screen();
  }
}

TEST_F(ViewerOnTerminal, ErrorLineAfterTheScreenIsGivenBack) {
  const std::string missing = dir_.file("nothing here.log");
  TmuxPane pane(viewer_command(dir_, shell_quote(missing)));
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.wait_for_text("EXIT=1")) << pane.screen();
  EXPECT_EQ(pane.row(1), "before the viewer");
  EXPECT_EQ(pane.row(2), "");
  EXPECT_EQ(pane.row(3), "ファイル無し:" + missing);
  EXPECT_EQ(pane.row(4), "EXIT=1");
}

TEST_F(ViewerOnTerminal, TooSmallTerminalIsRefused) {
  const std::string log = dir_.file("nifty.log");
  write_bytes(log, read_bytes(sample("nifty_new.log")));
  TmuxPane pane(viewer_command(dir_, shell_quote(log)), 80, 20);
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.wait_for_text("EXIT=1")) << pane.screen();
  EXPECT_NE(pane.screen().find("80"), std::string::npos) << pane.screen();
}

}  // namespace
