#include "screenkit/spoken_words.h"

#include <gtest/gtest.h>

#include "console/keyboard.h"
#include "screenkit/help_window.h"
#include "text/sjis.h"

namespace {

std::string heard(const std::string& sjis) { return sjis_to_utf8(sjis); }

TEST(SpokenWords, PositionsInWords) {
  EXPECT_EQ(heard(spoken_title_position(2, 4)), "4件中2件目");
  EXPECT_EQ(heard(spoken_title_position(1, 1)), "1件中1件目");
  EXPECT_EQ(heard(spoken_title_position(10000, 123456)), "123456件中10000件目");
  EXPECT_EQ(heard(spoken_line_position(3, 10)), "10行中3行目");
}

TEST(SpokenWords, KeyNames) {
  const struct {
    KeyCode key;
    const char* name;
  } cases[] = {
      {KEY_UP, "上矢印"},
      {KEY_DOWN, "下矢印"},
      {KEY_LEFT, "左矢印"},
      {KEY_RIGHT, "右矢印"},
      {KEY_ROLL_UP, "ページダウン"},
      {KEY_ROLL_DOWN, "ページアップ"},
      {KEY_ESC, "エスケープ"},
      {KEY_SPACE, "スペース"},
      {KEY_INS, "インサート"},
      {KEY_F3, "F3"},
      {KEY_F10, "F10"},
      {0x2A78, "X"},  // x
      {0x2A58, "X"},  // SHIFT+x
      {0x0231, "1"},
      {0x322F, "スラッシュ"},
      {0x1A40, "アットマーク"},
      {0x0D5C, "バックスラッシュ"},
      {0x0C7E, "チルダ"},
      {0x1D01, "コントロール A"},
      {0x0000, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(heard(spoken_key_name(c.key)), c.name) << std::hex << c.key;
}

std::string cap(const char* name) { return "\x86\x9C" + utf8_to_sjis(name) + "\x86\x9D"; }

TEST(SpokenWords, HelpLinesSpeakKeyCapsAsNames) {
  const struct {
    std::string line;
    const char* spoken;
  } cases[] = {
      {cap("↑") + SJ("  前の行"), " 上矢印   前の行"},
      {cap("Roll  up") + cap("→") + SJ(" 次"), " Roll  up  右矢印  次"},
      {cap("SHIFT") + "+" + cap("P") + SJ(" 追加"), " SHIFT プラス P  追加"},
      {cap("HOME/CLR") + SJ(" 再開"), " ホーム  再開"},
      // A "+" that joins no caps, and text without caps, stay as they are.
      {SJ("1+1 ＋ 本文"), "1+1 ＋ 本文"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(heard(spoken_help_line(c.line)), c.spoken) << heard(c.line);
  // A cap that is never closed is left as it stands.
  const std::string unclosed = "\x86\x9C" + SJ("ESC");
  EXPECT_EQ(spoken_help_line(unclosed), unclosed);
}

// Every help line of every screen, as spoken, has no arrow symbol and no cap end left: the
// symbols a speech server drops at its usual punctuation level are words.
TEST(SpokenWords, NoHelpLineSpeaksASymbolKey) {
  for (const KeyContext context :
       {KEY_CONTEXT_FILE_SELECT, KEY_CONTEXT_TITLE_LIST, KEY_CONTEXT_READING}) {
    int arrows = 0;
    for (int line = 1; line <= HELP_LINES; ++line) {
      const std::string& shown = help_line(context, line);
      const std::string spoken = heard(spoken_help_line(shown));
      for (const char* symbol : {"↑", "↓", "→", "←"})
        EXPECT_EQ(spoken.find(symbol), std::string::npos) << spoken;
      EXPECT_EQ(spoken_help_line(shown).find("\x86\x9C"), std::string::npos) << spoken;
      if (spoken.find("矢印") != std::string::npos) ++arrows;
    }
    // The lists' and the reading screen's arrow keys are heard by name.
    if (context != KEY_CONTEXT_FILE_SELECT) {
      EXPECT_GE(arrows, 2) << context;
    }
  }
}

}  // namespace
