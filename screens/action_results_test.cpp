// What the reading screen's actions come to, on the result row and in the speech log: the
// clip file written or why not, the reply command that is missing or fails, the reply file
// that cannot be written. The next key takes the message off again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "screens/reading_screen.h"
#include "tests/screen_fixture.h"
#include "tests/small_disk.h"
#include "text/shell_quote.h"

namespace {

constexpr KeyCode KEY_P = 0x1970, KEY_SHIFT_P = 0x1950, KEY_R = 0x1372;

// Where the result row stands on a 25-line screen.
constexpr int RESULT_ROW = 24;

class ActionResults : public testing::Test {
 protected:
  ActionResults() {
    speech_ = f_.use_speech_log();
    g_vdmStop = 1;  // no automatic reading
    g_kind = LOG_AWATALK;
  }
  // Runs the reading screen on a one-message log with `keys`, then ESC; the screen before
  // each look for a key is in snapshots.
  void read_with(const std::vector<KeyCode>& keys) {
    f_.console().add_keys(keys);
    f_.console().add_keys({KEY_ESC});
    f_.open_numbered(1, 3);
    draw_main_screen();
    ASSERT_EQ(run_reading_screen(0, 1), KEY_ESC);
  }
  // The result row as each look for a key saw it.
  std::vector<std::string> result_rows(const SnapshotConsole& snap) const {
    std::vector<std::string> rows;
    for (const std::string& screen : snap.snapshots()) {
      size_t at = 0;
      for (int r = 1; r < RESULT_ROW; ++r) at = screen.find('\n', at) + 1;
      rows.push_back(screen.substr(at, screen.find('\n', at) - at));
    }
    return rows;
  }
  std::string script(const std::string& name, const std::string& body) {
    const std::string path = f_.dir().file(name);
    write_bytes(path, "#!/bin/sh\n" + body + "\n");
    chmod(path.c_str(), 0755);
    return shell_quote(path);
  }

  ScreenFixture f_;
  std::string speech_;
};

// The row shows the message, from column 3 (after the blank that opens it).
bool shows(const std::string& row, const std::string& text) {
  return row.find(" " + text) != std::string::npos;
}

TEST_F(ActionResults, ClipsNameTheirFilesTillTheNextKey) {
  SnapshotConsole snap(f_.console());
  read_with({KEY_P, KEY_SHIFT_P, KEY_DOWN});
  const std::vector<std::string> rows = result_rows(snap);
  // Opening, after P, after SHIFT+P, after ↓ (the message gone), then ESC.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_FALSE(shows(rows[0], "クリップ"));
  EXPECT_TRUE(shows(rows[1], "クリップ tanlog.000")) << rows[1];
  EXPECT_TRUE(shows(rows[2], "クリップ追加 tanlog.txt")) << rows[2];
  EXPECT_EQ(rows[3], rows[0]);
  // Heard in place of the line, which is heard again after the next move.
  EXPECT_EQ(spoken_texts(speech_), (std::vector<std::string>{"line 0", "クリップ tanlog.000",
                                                             "クリップ追加 tanlog.txt", "line 1"}));
  EXPECT_EQ(f_.console().bells(), 2);
}

TEST_F(ActionResults, AClipThatCannotBeWrittenSaysWhy) {
  g_clipBase = f_.dir().file("no/such/dir/tanlog");
  SnapshotConsole snap(f_.console());
  read_with({KEY_P});
  const std::vector<std::string> rows = result_rows(snap);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(shows(rows[1], "クリップ失敗 tanlog.000: フォルダがありません")) << rows[1];
  EXPECT_EQ(spoken_texts(speech_),
            (std::vector<std::string>{"line 0", "クリップ失敗 tanlog.000: フォルダがありません"}));
  EXPECT_EQ(f_.console().bells(), 0);
}

TEST_F(ActionResults, AClipOnAFullDiskSaysSo) {
  SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  g_clipBase = disk.file("tanlog");
  disk.fill();
  read_with({KEY_P});
  EXPECT_EQ(spoken_texts(speech_),
            (std::vector<std::string>{"line 0", "クリップ失敗 tanlog.000: ディスクが一杯です"}));
}

TEST_F(ActionResults, ReplyCommandsThatAreMissingOrFail) {
  const struct {
    std::string command;
    const char* heard;  // "" : nothing
  } cases[] = {
      {"tanlog-test-no-such-command", "返信コマンドがありません: tanlog-test-no-such-command"},
      {script("fails.sh", "exit 3"), "返信コマンド失敗 fails.sh: 終了状態 3"},
      {script("works.sh", "exit 0"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ScreenFixture f;
    const std::string speech = f.use_speech_log();
    g_vdmStop = 1;
    g_replyCommand[2] = c.command;
    SnapshotConsole snap(f.console());
    f.console().add_keys({KEY_R, KEY_DOWN, KEY_ESC});
    f.open_numbered(1, 3);
    draw_main_screen();
    ASSERT_EQ(run_reading_screen(0, 1), KEY_ESC);
    std::vector<std::string> expected{"line 0"};
    expected.push_back(*c.heard ? c.heard : "line 0");
    expected.push_back("line 1");
    EXPECT_EQ(spoken_texts(speech), expected);
    const std::string after_reply = snap.snapshots().at(1);
    if (*c.heard) {
      EXPECT_NE(after_reply.find(std::string("   ") + c.heard), std::string::npos) << after_reply;
    }
    // The next key took it off.
    EXPECT_EQ(snap.snapshots().at(2).find("返信"), std::string::npos);
  }
}

TEST_F(ActionResults, AReplyFileThatCannotBeWrittenRunsNothingAndSaysWhy) {
  g_clipBase = f_.dir().file("gone/tanlog");
  const std::string ran = f_.dir().file("ran");
  g_replyCommand[2] = script("reply.sh", "touch " + shell_quote(ran));
  read_with({KEY_R});
  EXPECT_EQ(
      spoken_texts(speech_),
      (std::vector<std::string>{"line 0", "返信ファイル失敗 tanlog.tmp: フォルダがありません"}));
  struct stat st;
  EXPECT_NE(stat(ran.c_str(), &st), 0);
}

}  // namespace
