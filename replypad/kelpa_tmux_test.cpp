// kelpa's prompt on a real terminal: one key answers it, without RETURN, and the
// terminal is as it was afterwards.
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/test_support.h"
#include "tests/tmux_pane.h"
#include "text/shell_quote.h"
#include "text/sjis.h"

namespace {

// GetParam() is a TERM value, so the same steps run once for each terminal name in TEST_TERMINALS,
// each time with a fresh scratch directory.
class KelpaOnTerminal : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
    std::filesystem::copy_file(KELPA_BIN, dir_.file("kelpa"));
    write_bytes(dir_.file("editor.sh"),
                "#!/bin/sh\nprintf 'EDITOR ON %s\\n' \"$*\"\nread answer\n");
    chmod(dir_.file("editor.sh").c_str(), 0755);
    write_bytes(
        dir_.file("kelpa.def"),
        utf8_to_sjis("@EDITOR\t" + dir_.file("editor.sh") +
                     " %s\r\n@INPUT\r\n返事の種類 (1/2): \r\n*1_BEG\r\nRe: %ti\r\n*1_END\r\n"
                     "*B_BEG\r\nanswer B\r\n*B_END\r\n"));
    // "00001" and 38 spaces fill bytes 1 to 43, so the title "Hello" begins at column 44, and %ti
    // in the template becomes "Hello".
    write_bytes(dir_.file("message.tmp"), "00001" + std::string(38, ' ') + "Hello\r\nbody\r\n");
  }
  std::string command() const {
    // stty runs after kelpa has ended, so it records the modes kelpa left behind; the sleep keeps
    // the pane open while the test reads them.
    return "cd " + shell_quote(dir_.path()) + " && env TERM=" + GetParam() +
           " XDG_CONFIG_HOME=/nonexistent ./kelpa message.tmp; echo \"EXIT=$?\"; stty -a > "
           "stty; sleep 60";
  }
  ScratchDir dir_;
};

TEST_P(KelpaOnTerminal, OneKeyAnswersThePrompt) {
  TmuxPane pane(command());
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.wait_for_text("返事の種類 (1/2):")) << pane.screen();
  ASSERT_TRUE(pane.press("1", "EDITOR ON kelpa.pad")) << pane.screen();
  EXPECT_EQ(pane.row(1), "返事の種類 (1/2): 1");
  pane.key("Enter");
  ASSERT_TRUE(pane.wait_for_text("EXIT=0")) << pane.screen();
  EXPECT_EQ(read_bytes(dir_.file("kelpa.pad")), "Re: Hello\r\n");
  // The shell creates the file before stty fills it, so existence is not enough. "icanon" also
  // matches "-icanon": the wait ends either way, and the check for " icanon" below tells the two
  // apart.
  ASSERT_TRUE(pane.wait_for([&](const std::string&) {
    return read_bytes(dir_.file("stty")).find("icanon") != std::string::npos;
  }));
  const std::string stty = read_bytes(dir_.file("stty"));
  EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
  EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;
}

TEST_P(KelpaOnTerminal, LowerCaseLetterChoosesItsCapitalBlockEscCancels) {
  {
    TmuxPane pane(command());
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.wait_for_text("返事の種類 (1/2):")) << pane.screen();
    ASSERT_TRUE(pane.press("b", "EDITOR ON kelpa.pad")) << pane.screen();
    pane.key("Enter");
    ASSERT_TRUE(pane.wait_for_text("EXIT=0")) << pane.screen();
    EXPECT_EQ(read_bytes(dir_.file("kelpa.pad")), "answer B\r\n");
  }
  TmuxPane pane(command());
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.wait_for_text("返事の種類 (1/2):")) << pane.screen();
  ASSERT_TRUE(pane.press("Escape", "EXIT=0")) << pane.screen();
  // The pad only grows, so one unchanged entry shows that Esc appended nothing.
  EXPECT_EQ(read_bytes(dir_.file("kelpa.pad")), "answer B\r\n");
}

INSTANTIATE_TEST_SUITE_P(Terminals, KelpaOnTerminal, testing::ValuesIn(TEST_TERMINALS),
                         terminal_test_name);

}  // namespace
