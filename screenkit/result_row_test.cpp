#include "screenkit/result_row.h"

#include <gtest/gtest.h>

#include "tests/screen_fixture.h"

namespace {

const std::string BORDER = "└" + [] {
  std::string s;
  for (int i = 0; i < 78; ++i) s += "─";
  return s;
}() + "┘";

// The result row over the frame of a text-mode screen, with the speech log in use.
class ResultRowTest : public testing::Test {
 protected:
  void SetUp() override {
    speech_ = f_.use_speech_log();
    draw_main_screen();
  }
  ScreenFixture f_;
  std::string speech_;
};

TEST_F(ResultRowTest, ShownAboveThePanelAndSpokenTillTheNextKey) {
  ASSERT_EQ(f_.row(24), BORDER);
  show_result(SJ("クリップ tanlog.003"));
  EXPECT_EQ(f_.row(24).substr(0, 2 * 3), "└─");
  EXPECT_EQ(sjis_to_utf8(shown_result()), "クリップ tanlog.003");
  const std::string row = f_.row(24);
  EXPECT_EQ(row.find(" クリップ tanlog.003 "), std::string("└─").size()) << row;
  EXPECT_EQ(attr_at(4, 24) >> ATTR_COLOUR_SHIFT, 6);  // yellow
  EXPECT_EQ(spoken_texts(speech_), std::vector<std::string>{"クリップ tanlog.003"});

  // The next key takes it off: the frame is back, the key is the key.
  f_.console().add_keys({KEY_DOWN});
  EXPECT_EQ(read_key(0, KEY_CONTEXT_TITLE_LIST), KEY_DOWN);
  EXPECT_EQ(f_.row(24), BORDER);
  EXPECT_EQ(shown_result(), "");
}

TEST_F(ResultRowTest, AScreenDrawnMeanwhileDoesNotLoseIt) {
  show_result(SJ("ログの終わり"));
  draw_main_screen();  // a screen drawn after the message, over its row
  EXPECT_EQ(f_.row(24), BORDER);
  SnapshotConsole snap(f_.console());
  draw_main_screen();
  f_.console().add_keys({KEY_UP});
  EXPECT_EQ(read_key(0, KEY_CONTEXT_TITLE_LIST), KEY_UP);
  // Up again when read_key waited; the frame drawn meanwhile comes back after the key.
  ASSERT_FALSE(snap.snapshots().empty());
  EXPECT_NE(snap.snapshots().front().find(" ログの終わり "), std::string::npos)
      << snap.snapshots().front();
  EXPECT_EQ(f_.row(24), BORDER);
}

TEST_F(ResultRowTest, ANewMessageReplacesTheOne) {
  show_result(SJ("返信コマンドがありません: kelpa-long-name"));
  show_result(SJ("クリップ a.000"));
  const std::string row = f_.row(24);
  EXPECT_NE(row.find(" クリップ a.000 ─"), std::string::npos) << row;
  EXPECT_EQ(row.find("kelpa"), std::string::npos) << row;
  take_result_off();
  EXPECT_EQ(f_.row(24), BORDER);
}

// A message partly drawn over (the screen below it redrawn in part) leaves no piece of
// itself behind when a shorter one replaces it, nor when the key takes that one off.
TEST_F(ResultRowTest, APartlyCoveredMessageLeavesNoTail) {
  show_result(SJ("音声サーバとの接続が切れました"));
  put_string_at(3, 24, "xx");  // two cells of it drawn over
  show_result(SJ("音声サーバに接続しました"));
  std::string row = f_.row(24);
  EXPECT_NE(row.find(" 音声サーバに接続しました ─"), std::string::npos) << row;
  EXPECT_EQ(row.find("した ─"), row.find("しました ─") + std::string("しま").size()) << row;
  take_result_off();
  row = f_.row(24);
  EXPECT_EQ(row.find("切れ"), std::string::npos) << row;
  EXPECT_EQ(row.find("した"), std::string::npos) << row;
}

// A text longer than the row is cut before the frame's last corner cells, never inside a
// double-byte character.
TEST_F(ResultRowTest, LongTextIsCutToTheRow) {
  std::string text = "x";
  for (int i = 0; i < 60; ++i) text += SJ("字");
  show_result(text);
  EXPECT_EQ(code_at(79, 24), BOX_HORIZONTAL);
  EXPECT_EQ(code_at(80, 24), BOX_BOTTOM_RIGHT);
  const std::string row = f_.row(24);
  EXPECT_NE(row.find(" x字字"), std::string::npos);
  EXPECT_EQ(row.find("\xEF\xBF\xBD"), std::string::npos) << row;  // no broken character
  take_result_off();
  EXPECT_EQ(f_.row(24), BORDER);
}

TEST_F(ResultRowTest, VoicesAndTheLineCount) {
  show_result(SJ("shown only"), ResultVoice::SILENT);
  show_result(SJ("follows"), ResultVoice::FOLLOW);
  EXPECT_EQ(spoken_texts(speech_), std::vector<std::string>{"follows"});
  // The line count changes (the 20-line mode): the message moves above the new panel row
  // and the old row is given back.
  g_screenLines = ALT_TEXT_LINES;
  keep_result_shown();
  EXPECT_EQ(f_.row(24), BORDER);
  EXPECT_NE(f_.row(19).find(" follows "), std::string::npos) << f_.row(19);
  take_result_off();
  g_screenLines = 25;
}

}  // namespace
