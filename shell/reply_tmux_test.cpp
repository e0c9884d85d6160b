// The whole way on a real terminal: a sample ABC-NET log in the viewer, R in a message
// hands it to kelpa, which adds an entry to the pad and opens it in the editor; when the
// editor ends the reading screen is back as it was. tanlog, kelpa and vz are copied into
// one directory as installed, with the sample definition files beside kelpa.
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/test_support.h"
#include "tests/tmux_pane.h"
#include "text/shell_quote.h"
#include "text/sjis.h"

namespace {

std::string from_dos(const std::string& sjis) {
  std::string out;
  for (char c : sjis_to_utf8(sjis))
    if (c != '\r') out += c;
  return out;
}

class ReplyOnTerminal : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
    namespace fs = std::filesystem;
    fs::create_directory(bin());
    fs::create_directory(work());
    for (const char* program : {TANLOG_BIN, KELPA_BIN, VZ_BIN})
      fs::copy_file(program, bin() + "/" + fs::path(program).filename().string());
    fs::copy_file(sample("kelpa.def"), bin() + "/kelpa.def");
    fs::copy_file(sample("kelpa.id"), bin() + "/kelpa.id");
    fs::copy_file(sample("abcnet.log"), work() + "/abcnet.log");
    // The sample settings, with automatic reading aloud switched off.
    write_bytes(dir_.file("VQ.DEF"), read_bytes(sample("VQ.DEF")) + "TNL_VDM_STOP\t1\r\n");
    // The editor shows the pad, records how the terminal is set, and waits for a line.
    write_bytes(editor(),
                "#!/bin/sh\n"
                "stty -a > " +
                    shell_quote(dir_.file("stty")) +
                    "\n"
                    "printf 'EDITOR ON %s\\n' \"$*\"\n"
                    "iconv -f CP932 -t UTF-8 \"$1\" | tr -d '\\r'\n"
                    "printf 'END OF PAD\\n'\n"
                    "read answer\n");
    chmod(editor().c_str(), 0755);
  }
  std::string bin() const { return dir_.file("bin"); }
  std::string work() const { return dir_.file("work"); }
  std::string editor() const { return dir_.file("editor.sh"); }
  std::string command() const {
    return "cd " + shell_quote(work()) + " && env TERM=" + GetParam() +
           " TANLOG_SPEECH=log:" + shell_quote(dir_.file("speech.log")) +
           " VQDEF=" + shell_quote(dir_.file("VQ.DEF")) + " VQ_CLIP=" + shell_quote(work() + "/") +
           " TNL_HIST= XDG_CONFIG_HOME=/nonexistent VISUAL=" + shell_quote(editor()) + " " +
           shell_quote(bin() + "/tanlog") + " abcnet.log; echo \"EXIT=$?\"; sleep 60";
  }

  ScratchDir dir_;
};

TEST_P(ReplyOnTerminal, FromTheReadingScreenThroughKelpaToThePadAndBack) {
  TmuxPane pane(command());
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.wait_for_text("春の写真展のお知らせ")) << pane.screen();
  ASSERT_TRUE(pane.press("Enter", "今年も駅前の公民館で写真展を開きます。")) << pane.screen();
  const std::string reading = without_clock(pane.screen());

  // R: kelpa adds the entry and opens the pad.
  ASSERT_TRUE(pane.press("r", "END OF PAD")) << pane.screen();
  EXPECT_NE(pane.screen().find("EDITOR ON kelpa.pad"), std::string::npos) << pane.screen();
  EXPECT_NE(pane.screen().find("Re: 春の写真展のお知らせ"), std::string::npos) << pane.screen();
  EXPECT_NE(pane.screen().find("すずき さん (SUZUKI) の No.00021 へのお返事です。"),
            std::string::npos)
      << pane.screen();
  // While the command runs the reply file is there, private; the terminal is as usual.
  struct stat st;
  ASSERT_EQ(stat((work() + "/tanlog.tmp").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string stty = read_bytes(dir_.file("stty"));
  EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
  EXPECT_EQ(stty.find("-icanon"), std::string::npos) << stty;

  // The editor ends: the reading screen is back exactly, the reply file is gone.
  pane.key("Enter");
  ASSERT_TRUE(pane.wait_for([&](const std::string& s) { return without_clock(s) == reading; }))
      << pane.screen();
  EXPECT_FALSE(std::filesystem::exists(work() + "/tanlog.tmp"));
  const std::string pad = from_dos(read_bytes(work() + "/kelpa.pad"));
  EXPECT_NE(pad.find("Re: 春の写真展のお知らせ\n"), std::string::npos) << pad;
  EXPECT_NE(pad.find("> 00021  96/05/10 22:15:03 SUZUKI    春の写真展のお知らせ\n"
                     "> 今年も駅前の公民館で写真展を開きます。\n"),
            std::string::npos)
      << pad;

  // E opens the pad as it is; the reading screen still takes its keys afterwards.
  ASSERT_TRUE(pane.press("e", "END OF PAD")) << pane.screen();
  pane.key("Enter");
  ASSERT_TRUE(pane.wait_for([&](const std::string& s) { return without_clock(s) == reading; }))
      << pane.screen();
  EXPECT_EQ(from_dos(read_bytes(work() + "/kelpa.pad")), pad);
  ASSERT_TRUE(pane.press("Down", "会期は五月二十日から一週間です。")) << pane.screen();
  pane.key("q");
  ASSERT_TRUE(pane.wait_for_text("EXIT=0")) << pane.screen();
}

INSTANTIATE_TEST_SUITE_P(Terminals, ReplyOnTerminal, testing::ValuesIn(TEST_TERMINALS),
                         terminal_test_name);

}  // namespace
