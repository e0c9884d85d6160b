// vz and kelpa with the real vim (and emacs, where it is installed) on a terminal: a
// Shift-JIS file shows as text, at the line asked for, and pads whose names begin like
// options or commands reach vim as files.
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "replypad/editor_program.h"
#include "tests/test_support.h"
#include "tests/tmux_pane.h"
#include "text/shell_quote.h"
#include "text/sjis.h"

namespace {

// UTF-8 text as a Shift-JIS file with CR LF line ends.
std::string dos_text(const std::string& utf8) {
  std::string out;
  for (char c : utf8_to_sjis(utf8)) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

class EditorOnTerminal : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
    if (find_editor_program("vim").empty()) GTEST_SKIP() << "vim is not installed";
    std::filesystem::copy_file(KELPA_BIN, dir_.file("kelpa"));
    std::filesystem::copy_file(VZ_BIN, dir_.file("vz"));
  }

  // `command` run in the scratch directory with vim as the editor and a home without
  // settings of its own; the exit status is shown afterwards.
  std::string in_scratch(const std::string& command) const {
    return "cd " + shell_quote(dir_.path()) + " && env TERM=" + GetParam() +
           " HOME=. XDG_CONFIG_HOME=/nonexistent VISUAL=vim PATH=" +
           shell_quote(dir_.path() + ":/usr/bin:/bin") + " " + command +
           "; echo \"EXIT=$?\"; sleep 60";
  }

  // Leaves vim and waits for the shell's line with the status.
  static void quit(const TmuxPane& pane) {
    pane.keys({"Escape", ":qa!", "Enter"});
    EXPECT_TRUE(pane.wait_for_text("EXIT=0")) << pane.screen();
  }

  ScratchDir dir_;
};

// The lines of a small Shift-JIS log, as they should show.
const std::vector<std::string> LOG_LINES = {"一行目は見出しです", "二行目の本文",
                                            "三行目に「かぎ括弧」と①丸数字", "四行目",
                                            "ｶﾀｶﾅの五行目"};

std::string log_text() {
  std::string text;
  for (const std::string& l : LOG_LINES) text += l + "\n";
  return dos_text(text);
}

TEST_P(EditorOnTerminal, ShiftJisLogShowsAsTextAtTheLine) {
  write_bytes(dir_.file("sample.log"), log_text());
  TmuxPane pane(in_scratch("./vz sample.log -3"));
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.wait_for_text(LOG_LINES[4])) << pane.screen();
  for (size_t k = 0; k < LOG_LINES.size(); ++k)
    EXPECT_EQ(pane.row(static_cast<int>(k) + 1), LOG_LINES[k]);
  EXPECT_EQ(pane.format("#{cursor_y}"), "2");
  quit(pane);
  EXPECT_EQ(read_bytes(dir_.file("sample.log")), log_text());
}

// Emacs (in the terminal, below its menu bar) shows the log as text too, at the line.
TEST_P(EditorOnTerminal, ShiftJisLogShowsAsTextInEmacs) {
  if (find_editor_program("emacs").empty()) GTEST_SKIP() << "emacs is not installed";
  write_bytes(dir_.file("sample.log"), log_text());
  TmuxPane pane(in_scratch("env VISUAL='emacs -nw' ./vz sample.log -3"));
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.wait_for_text(LOG_LINES[4], 20000)) << pane.screen();
  for (size_t k = 0; k < LOG_LINES.size(); ++k)
    EXPECT_EQ(pane.row(static_cast<int>(k) + 2), LOG_LINES[k]);
  EXPECT_EQ(pane.format("#{cursor_y}"), "3");
  pane.keys({"C-x", "C-c"});
  EXPECT_TRUE(pane.wait_for_text("EXIT=0")) << pane.screen();
  EXPECT_EQ(read_bytes(dir_.file("sample.log")), log_text());
}

TEST_P(EditorOnTerminal, PadNamedLikeAnOptionOrACommandReachesVim) {
  write_bytes(dir_.file("message.tmp"),
              dos_text("00030  96/05/13 21:05:55 SUZUKI            搬入の集合時間\n本文\n"));
  const std::string names[] = {"-dash.pad", "+plus.pad"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    write_bytes(dir_.file("kelpa.def"),
                dos_text("@PAD_NAME\t" + name + "\n@EDITOR\tvz %s\n*1_BEG\nRe: %ti\n*1_END\n"));
    TmuxPane pane(in_scratch("./kelpa message.tmp 1"));
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.wait_for_text("Re: 搬入の集合時間")) << pane.screen();
    EXPECT_EQ(pane.row(1), "Re: 搬入の集合時間");
    // vim names the file it opened (the scratch directory is the home, "~") and that it
    // converted it.
    EXPECT_NE(pane.row(25).find("/" + name + "\" [converted]"), std::string::npos) << pane.screen();
    quit(pane);
    EXPECT_EQ(read_bytes(dir_.file(name)), dos_text("Re: 搬入の集合時間\n"));
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, EditorOnTerminal, testing::ValuesIn(TEST_TERMINALS),
                         terminal_test_name);

}  // namespace
