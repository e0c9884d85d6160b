// A log that comes through a pipe, on a real terminal: its name is shown and written as
// "(standard input)", and V Z says that the editor cannot open it instead of starting the
// editor on a file that is not there.
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "tests/test_support.h"
#include "tests/tmux_pane.h"
#include "text/shell_quote.h"
#include "text/sjis.h"

namespace {

const char* const NOTICE = "標準入力やパイプ、アーカイブから読んだログはエディタで開けません";

class PipedLog : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
    write_bytes(editor(), "#!/bin/sh\nprintf '%s\\n' \"$*\" > " +
                              shell_quote(dir_.file("editor.ran")) + "\n");
    chmod(editor().c_str(), 0755);
    // Automatic reading aloud off, so that the message stays where it was opened.
    write_bytes(dir_.file("VQ.DEF"), "TNL_VDM_STOP\t1\r\n");
  }
  std::string editor() const { return dir_.file("editor.sh"); }
  // The viewer on the NIFTY sample, handed to it by `feed` (a shell command that names
  // LOG and ends in a pipe or "&"), with the file argument `file`.
  std::string command(const std::string& feed, const std::string& file) const {
    const std::string viewer = "env TERM=" + std::string(GetParam()) +
                               " TANLOG_SPEECH=log:" + shell_quote(dir_.file("speech.log")) +
                               " TNL_HIST= VQDEF=" + shell_quote(dir_.file("VQ.DEF")) +
                               " VQ_CLIP=" + shell_quote(dir_.path() + "/") +
                               " VISUAL=" + shell_quote(editor()) + " " + shell_quote(TANLOG_BIN) +
                               " /nif " + file;
    return "LOG=" + shell_quote(sample("nifty_new.log")) + "; " + feed + viewer +
           "; echo \"EXIT=$?\"; sleep 60";
  }
  bool editor_ran() const {
    struct stat st;
    return stat(dir_.file("editor.ran").c_str(), &st) == 0;
  }

  // Opens the first message, clips it, then asks for the editor.
  void clip_and_ask_for_the_editor(const TmuxPane& pane, const std::string& shown_name) {
    ASSERT_TRUE(pane.wait_for_text("新しいエディタの使い心地")) << pane.screen();
    EXPECT_NE(pane.row(3).find("FileName:" + shown_name), std::string::npos) << pane.screen();
    ASSERT_TRUE(pane.press("Enter", "先週から新しいエディタを使い始めました。")) << pane.screen();
    pane.type("p");
    ASSERT_TRUE(pane.wait_for([&](const std::string&) {
      return read_bytes(dir_.file("tanlog.000")).size() > 0;
    })) << pane.screen();
    pane.type("v");
    ASSERT_TRUE(pane.press("z", NOTICE)) << pane.screen();
    EXPECT_NE(pane.row(3).find(NOTICE), std::string::npos) << pane.screen();
    // The notice is heard, and the title is back with the next key.
    EXPECT_NE(read_bytes(dir_.file("speech.log")).find(std::string("say\t") + NOTICE + "\n"),
              std::string::npos);
    ASSERT_TRUE(pane.press("Down", "新しいエディタの使い心地")) << pane.screen();
    EXPECT_EQ(pane.row(3).find(NOTICE), std::string::npos) << pane.screen();
    // Still in the message: ESC back to the list, and Q ends the viewer.
    pane.type("Escape");
    pane.type("q");
    ASSERT_TRUE(pane.wait_for_text("EXIT=0")) << pane.screen();
    EXPECT_FALSE(editor_ran()) << read_bytes(dir_.file("editor.ran"));
  }

  ScratchDir dir_;
};

TEST_P(PipedLog, StandardInputIsNamedSoAndNotHandedToTheEditor) {
  TmuxPane pane(command("cat \"$LOG\" | ", "-"));
  ASSERT_TRUE(pane.started());
  clip_and_ask_for_the_editor(pane, "(standard input)");
  const std::string clip = sjis_to_utf8(read_bytes(dir_.file("tanlog.000")));
  EXPECT_EQ(clip.substr(0, 23), "(standard input)(5)\r\n\r\n");
}

TEST_P(PipedLog, FifoKeepsItsNameButIsNotHandedToTheEditor) {
  const std::string fifo = dir_.file("log.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  TmuxPane pane(command("cat \"$LOG\" > " + shell_quote(fifo) + " & ", shell_quote(fifo)));
  ASSERT_TRUE(pane.started());
  clip_and_ask_for_the_editor(pane, fifo);
  const std::string clip = sjis_to_utf8(read_bytes(dir_.file("tanlog.000")));
  EXPECT_EQ(clip.substr(0, fifo.size() + 7), fifo + "(5)\r\n\r\n");
}

INSTANTIATE_TEST_SUITE_P(Terminals, PipedLog, testing::ValuesIn(TEST_TERMINALS),
                         terminal_test_name);

}  // namespace
