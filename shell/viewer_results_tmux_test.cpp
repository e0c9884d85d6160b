// Results a listener hears, on a real terminal: what a clip, a reply command and the ends of
// the log come to stands on the result row (the row above the panel) until the next key,
// and the same text is handed to speech; positions and idle keys are spoken in words.
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "tests/test_support.h"
#include "tests/tmux_pane.h"
#include "text/shell_quote.h"

namespace {

constexpr int RESULT_ROW = TERMINAL_RESULT_ROW;

// Two messages of three lines, in the Awa-talk form.
std::string two_messages() {
  std::string bytes;
  for (const char* m : {"first", "second"}) {
    bytes += std::string("Subject: ") + m + " message\r\n";
    for (int n = 0; n < 3; ++n) bytes += std::string(m) + " line " + std::to_string(n) + "\r\n";
  }
  return bytes;
}

// A screen (rows one per line) without row n.
std::string without_row(const std::string& screen, int n) {
  std::string out;
  size_t at = 0;
  for (int r = 1; at < screen.size(); ++r) {
    const size_t end = std::min(screen.find('\n', at), screen.size());
    if (r != n) out += screen.substr(at, end - at) + "\n";
    at = end + 1;
  }
  return out;
}

class ResultsOnTerminal : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
    std::filesystem::create_directory(work());
    write_bytes(work() + "/awa.txt", two_messages());
  }
  std::string work() const { return dir_.file("work"); }
  std::string script(const std::string& name, const std::string& body) const {
    const std::string path = dir_.file(name);
    write_bytes(path, "#!/bin/sh\n" + body + "\n");
    chmod(path.c_str(), 0755);
    return path;
  }
  // The viewer on awa.txt with these definitions (automatic reading off), clip stem and
  // history place (none by default).
  std::string command(const std::string& definitions, const std::string& clip_stem,
                      const std::string& history = "") const {
    write_bytes(dir_.file("VQ.DEF"), "TNL_VDM_STOP\t1\r\n" + definitions);
    return "cd " + shell_quote(work()) + " && env TERM=" + GetParam() +
           " TANLOG_SPEECH=log:" + shell_quote(speech_log()) +
           " VQDEF=" + shell_quote(dir_.file("VQ.DEF")) + " VQ_CLIP=" + shell_quote(clip_stem) +
           " TNL_HIST=" + shell_quote(history) + " XDG_CONFIG_HOME=/nonexistent " +
           shell_quote(TANLOG_BIN) + " /awa awa.txt; echo \"EXIT=$?\"; sleep 60";
  }
  std::string speech_log() const { return dir_.file("speech.log"); }
  bool said(const std::string& text) const { return speech_log_says(speech_log(), text); }
  bool result_shown(const TmuxPane& pane, const std::string& text) const {
    return wait_for_result_row(pane, text);
  }
  // The next key takes the message off: the row is as it was before.
  void expect_taken_off_by(const TmuxPane& pane, const std::string& key,
                           const std::string& row_before) const {
    pane.key(key);
    EXPECT_TRUE(pane.wait_for([&](const std::string&) {
      return pane.row(RESULT_ROW) == row_before;
    })) << pane.screen();
  }
  // Opens the first message and returns the result row as it is there.
  std::string open_first(const TmuxPane& pane) const {
    EXPECT_TRUE(pane.wait_for_text("Subject: second message")) << pane.screen();
    EXPECT_TRUE(pane.press("Enter", "first line 2")) << pane.screen();
    return pane.row(RESULT_ROW);
  }

  ScratchDir dir_;
};

TEST_P(ResultsOnTerminal, ClipNamesItsFile) {
  TmuxPane pane(command("", work() + "/"));
  ASSERT_TRUE(pane.started());
  const std::string before = open_first(pane);
  pane.key("p");
  ASSERT_TRUE(result_shown(pane, "クリップ tanlog.000")) << pane.screen();
  EXPECT_TRUE(std::filesystem::exists(work() + "/tanlog.000"));
  EXPECT_TRUE(said("クリップ tanlog.000"));
  expect_taken_off_by(pane, "Down", before);
  pane.key("P");
  ASSERT_TRUE(result_shown(pane, "クリップ追加 tanlog.txt")) << pane.screen();
  EXPECT_TRUE(said("クリップ追加 tanlog.txt"));
}

TEST_P(ResultsOnTerminal, FailedClipSaysWhy) {
  TmuxPane pane(command("", work() + "/missing/"));
  ASSERT_TRUE(pane.started());
  const std::string before = open_first(pane);
  pane.key("p");
  ASSERT_TRUE(result_shown(pane, "クリップ失敗 tanlog.000: フォルダがありません")) << pane.screen();
  EXPECT_TRUE(said("クリップ失敗 tanlog.000: フォルダがありません"));
  expect_taken_off_by(pane, "Up", before);
}

TEST_P(ResultsOnTerminal, MissingAndFailingReplyCommands) {
  const std::string fails = script("fails.sh", "exit 2");
  for (const auto& [res, text] :
       {std::pair<std::string, std::string>{
            "tanlog-test-no-such-command", "返信コマンドがありません: tanlog-test-no-such-command"},
        {shell_quote(fails), "返信コマンド失敗 fails.sh: 終了状態 2"}}) {
    SCOPED_TRACE(res);
    TmuxPane pane(command("TNL_RES3\t" + res + "\r\n", work() + "/"));
    ASSERT_TRUE(pane.started());
    const std::string before = open_first(pane);
    const std::string reading = without_clock(pane.screen());
    pane.key("r");
    ASSERT_TRUE(result_shown(pane, text)) << pane.screen();
    EXPECT_TRUE(said(text));
    // Apart from the result row the reading screen is as it was: what the shell wrote on
    // the terminal is covered.
    EXPECT_EQ(without_row(without_clock(pane.screen()), RESULT_ROW),
              without_row(reading, RESULT_ROW));
    expect_taken_off_by(pane, "Down", before);
    EXPECT_FALSE(std::filesystem::exists(work() + "/tanlog.tmp"));
  }
}

// A history place in a shared directory where another user has taken the name of the
// history's lock file: the title list says that the history cannot be kept, and the
// viewer goes on without it.
TEST_P(ResultsOnTerminal, AHistoryLockTakenByAnotherUserIsTold) {
  if (geteuid() != 0) GTEST_SKIP() << "planting a file of another user needs root";
  ScratchDir shared;
  ASSERT_EQ(chmod(shared.path().c_str(), 01777), 0);
  const std::string lock = shared.file("tnl_hist.dat.lock");
  ASSERT_EQ(run_in_child([&] { return mkfifo(lock.c_str(), 0666) == 0 ? 0 : 1; }, OTHER_USER_UID),
            0);
  TmuxPane pane(command("", work() + "/", shared.path() + "/"));
  ASSERT_TRUE(pane.started());
  const std::string text = "履歴を保存できません tnl_hist.dat.lock: 自分のファイルではありません";
  ASSERT_TRUE(result_shown(pane, text)) << pane.screen();
  EXPECT_TRUE(said(text));
  EXPECT_TRUE(pane.wait_for_text("Subject: second message")) << pane.screen();
  pane.key("q");
  ASSERT_TRUE(pane.wait_for_text("EXIT=0")) << pane.screen();
  EXPECT_FALSE(std::filesystem::exists(shared.file("tnl_hist.dat")));
}

TEST_P(ResultsOnTerminal, EndsOfTheLogInTheListAndWhileReading) {
  TmuxPane pane(command("", work() + "/"));
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.wait_for_text("Subject: second message")) << pane.screen();
  const std::string list_row = pane.row(RESULT_ROW);
  pane.key("Up");
  ASSERT_TRUE(result_shown(pane, "ログの先頭")) << pane.screen();
  pane.type("Down");
  EXPECT_TRUE(pane.wait_for([&](const std::string&) { return pane.row(RESULT_ROW) == list_row; }));
  pane.key("Down");
  ASSERT_TRUE(result_shown(pane, "ログの終わり")) << pane.screen();
  EXPECT_TRUE(said("ログの先頭"));
  EXPECT_TRUE(said("ログの終わり"));
  // From the last message → goes past the end: the message opens again, the row says so.
  ASSERT_TRUE(pane.press("Enter", "second line 2")) << pane.screen();
  pane.key("Right");
  ASSERT_TRUE(result_shown(pane, "ログの終わり")) << pane.screen();
  EXPECT_NE(pane.screen().find("second line 0"), std::string::npos) << pane.screen();
}

TEST_P(ResultsOnTerminal, PositionsAndIdleKeysInWords) {
  TmuxPane pane(command("TNL_SPEAK_KEYS\t1\r\n", work() + "/"));
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.wait_for_text("Subject: second message")) << pane.screen();
  // The list as it comes back: the first message read now, its "*" gone.
  std::string screen = without_clock(pane.screen());
  const size_t unread = screen.find("* Subject: first message");
  ASSERT_NE(unread, std::string::npos) << screen;
  screen[unread] = ' ';
  pane.type("i");
  pane.type("x");
  ASSERT_TRUE(pane.press("Enter", "first line 2")) << pane.screen();
  pane.type("Down");
  pane.type("i");
  pane.type("v");
  pane.type("F3");
  pane.key("Escape");
  ASSERT_TRUE(pane.wait_for([&](const std::string& s) { return without_clock(s) == screen; }))
      << pane.screen();
  EXPECT_TRUE(said("2件中1件目 未読 2件")) << read_bytes(speech_log());
  EXPECT_TRUE(said("X")) << read_bytes(speech_log());
  EXPECT_TRUE(said("2件中1件目 3行中2行目")) << read_bytes(speech_log());
  EXPECT_TRUE(said("Zでエディタ")) << read_bytes(speech_log());
  EXPECT_TRUE(said("F3")) << read_bytes(speech_log());
  // Nothing of it is shown: the screens keep their texts.
  EXPECT_EQ(pane.screen().find("件中"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Terminals, ResultsOnTerminal, testing::Values("tmux-256color", "xterm"),
                         terminal_test_name);

// TNL_TYPEAHEAD keeps keys typed at once in the title list: five ↓ in one go are five moves.
TEST(TypeAheadOnTerminal, KeysTypedAtOnceAllCount) {
  if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir dir;
  std::string bytes;
  for (int m = 0; m < 10; ++m) bytes += "Subject: title " + std::to_string(m) + "\r\nbody\r\n";
  write_bytes(dir.file("awa.txt"), bytes);
  write_bytes(dir.file("VQ.DEF"), "TNL_VDM_STOP\t1\r\nTNL_TYPEAHEAD\t1\r\n");
  TmuxPane pane("TANLOG_SPEECH=log:" + shell_quote(dir.file("speech.log")) + " VQDEF=" +
                shell_quote(dir.file("VQ.DEF")) + " TNL_HIST= " + shell_quote(TANLOG_BIN) +
                " /awa " + shell_quote(dir.file("awa.txt")) + "; echo \"EXIT=$?\"; sleep 60");
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.wait_for_text("Subject: title 9")) << pane.screen();
  pane.keys({"Down", "Down", "Down", "Down", "Down"});
  pane.type("i");
  ASSERT_TRUE(pane.wait_for([&](const std::string&) {
    return read_bytes(dir.file("speech.log")).find("say\t") != std::string::npos;
  }));
  EXPECT_EQ(
      read_bytes(dir.file("speech.log")).find("say\t10件中6件目 未読 10件\n") != std::string::npos,
      true)
      << read_bytes(dir.file("speech.log"));
}

}  // namespace
