/*
 * Opens the help window over a scripted console and compares what the user sees, hears and is left
 * with. Each test queues the closing key before it calls show_help, which returns once a key has
 * come. By then the window is gone, so the layout tests read it from the first picture
 * SnapshotConsole took, while the state left behind is read from the live grid, the panel fields
 * and g_vdmStop. In the layouts checked here help line n stands on row 12 + n, between the title
 * rows and the bottom border.
 */
#include "screenkit/help_window.h"

#include <gtest/gtest.h>
#include <vector>

#include "screenkit/clock_row.h"
#include "tests/screen_fixture.h"

namespace {

// 5 March 1996, 09:00:00: tm counts years from 1900 and months from 0. The weekday stays 0, as
// nothing here works it out from the date.
std::tm fixed_time() {
  std::tm tm{};
  tm.tm_year = 96;
  tm.tm_mon = 2;
  tm.tm_mday = 5;
  tm.tm_hour = 9;
  return tm;
}

// A copy by value, since text_cells points into the live grid, which show_help draws on.
std::vector<TextCell> grid_copy() {
  const TextCell* c = text_cells();
  return std::vector<TextCell>(c, c + text_grid_rows() * TEXT_COLUMNS);
}

// Compares character codes and attributes, so a cell put back in the wrong colour counts as a
// difference. The size test comes first because the loop indexes b by a's length.
bool same_grid(const std::vector<TextCell>& a, const std::vector<TextCell>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].code != b[i].code || a[i].attr != b[i].attr) return false;
  return true;
}

TEST(HelpWindow, TitleListHelpInItsBoxAndScreenPutBack) {
  ScreenFixture f;
  SnapshotConsole snap(f.console());
  f.console().add_keys({KEY_RETURN});
  g_kind = LOG_KZ;
  draw_main_screen();
  // Runs from column 2 to column 26 and so reaches under the window's left edge; row 12 then shows
  // both what is covered and what stays visible.
  put_text_at(2, 12, "a title behind the window");
  set_local_time_source(fixed_time);  // the clock, drawn while the window waits, stays
  // The clock has to be in the grid before it is copied: the key wait inside show_help draws it
  // too, and would otherwise make the two copies differ.
  update_clock();
  const std::vector<TextCell> before = grid_copy();

  show_help(KEY_CONTEXT_TITLE_LIST);
  // Cleared ahead of the checks, because a failing ASSERT leaves the test at once and would keep
  // the fixed clock set.
  set_local_time_source(nullptr);

  ASSERT_FALSE(snap.snapshots().empty());
  const std::string& shown = snap.snapshots().front();
  // Column 1 and 80 are the body box; the window covers columns 19-78.
  const std::string left = "│                 ";
  const std::string right = " │";
  EXPECT_EQ(snapshot_row(shown, 10),
            left + "┌──────────────────────────────────────────────────────────┐" + right);
  EXPECT_EQ(snapshot_row(shown, 11),
            left + "│ Help Window   <<  Tanlog Version 1.01  >>  タイトル選択  │" + right);
  // The text behind survives in columns 2-17, "a title behind t". The "h" of "the" in column 18
  // gives way to the window's blank margin, and the frame starts in column 19.
  EXPECT_EQ(
      snapshot_row(shown, 12),
      "│a title behind t ├──────────────────────────────────────────────────────────┤" + right);
  EXPECT_EQ(snapshot_row(shown, 13),
            left + "│ [RETURN]       本文閲覧                                  │" + right);
  EXPECT_EQ(snapshot_row(shown, 14),
            left + "│ [↑]           前のﾀｲﾄﾙ  [↓] 次のﾀｲﾄﾙ                   │" + right);
  EXPECT_EQ(snapshot_row(shown, 15),
            left + "│ [Roll  up][→] 次のﾍﾟ-ｼﾞ                                 │" + right);
  EXPECT_EQ(snapshot_row(shown, 17),
            left + "│ [A] もう一度 [T] ｽﾚｯﾄﾞ順 [U] 親 [J][K] 次/前のｽﾚｯﾄﾞ      │" + right);
  EXPECT_EQ(snapshot_row(shown, 18),
            left + "│ [F] ﾌｧｲﾙ選択画面へ  [SPACE] 次の未読 [G] 次の印          │" + right);
  EXPECT_EQ(snapshot_row(shown, 19),
            left + "│ [I] 現在位置 (番号/件数/未読)  [M] 既読/未読 [B] 印      │" + right);
  EXPECT_EQ(snapshot_row(shown, 20),
            left + "│ [/][N] 検索 (SHIFT+N 逆)  [L] 絞込                       │" + right);
  EXPECT_EQ(snapshot_row(shown, 21),
            left + "│ [Q][ESC]       終了  SHIFT+[M] ｽﾚｯﾄﾞ全体既読/未読        │" + right);
  EXPECT_EQ(snapshot_row(shown, 22),
            left + "│ VQ.DEF: TNL_READ_MARKS 0 印なし  TNL_READ_WHEN 既読条件  │" + right);
  EXPECT_EQ(snapshot_row(shown, 23),
            left + "└──────────────────────────────────────────────────────────┘" + right);

  // Covers the whole grid, not just the window's area, so a stray cell drawn anywhere else is
  // found as well.
  EXPECT_TRUE(same_grid(before, grid_copy()));
  EXPECT_EQ(f.console().keys_left(), 0u);  // RETURN only closed the window
}

TEST(HelpWindow, ReadingScreenHelpLines) {
  ScreenFixture f;
  SnapshotConsole snap(f.console());
  f.console().add_keys({KEY_ESC});
  show_help(KEY_CONTEXT_READING);
  const std::string& shown = snap.snapshots().front();
  // No main screen is drawn here, so columns 1-18 are blank and the expected rows end with the
  // window's own border in column 78.
  const std::string left = "                  │ ";
  EXPECT_EQ(snapshot_row(shown, 11),
            left + "Help Window   <<  Tanlog Version 1.01  >>  本文閲覧      │");
  EXPECT_EQ(snapshot_row(shown, 14),
            left + "[↑]     前の行                [↓]     次の行           │");
  EXPECT_EQ(snapshot_row(shown, 16),
            left + "[P]      本文のｸﾘｯﾌﾟ           [SHIFT]+[P]   ｱﾍﾟﾝﾄﾞｸﾘｯﾌﾟ │");
  EXPECT_EQ(snapshot_row(shown, 19),
            left + "-------------------  ＶＤＭ常駐時  --------------------- │");
  EXPECT_EQ(snapshot_row(shown, 20),
            left + "[RETURN] 自動読上げ中止        [HOME/CLR] 自動読上げ再開 │");
  EXPECT_EQ(snapshot_row(shown, 21),
            left + "[ESC]      〃　本文先頭へ                                │");
  EXPECT_EQ(snapshot_row(shown, 22),
            left + "[TAB]    １文字読み/行読み切替                           │");
}

TEST(HelpWindow, FileSelectionHelpLines) {
  ScreenFixture f;
  SnapshotConsole snap(f.console());
  f.console().add_keys({KEY_SPACE});
  show_help(KEY_CONTEXT_FILE_SELECT);
  const std::string& shown = snap.snapshots().front();
  const std::string left = "                  │ ";
  EXPECT_EQ(snapshot_row(shown, 11),
            left + "Help Window   <<  Tanlog Version 1.01  >>  ファイル選択  │");
  EXPECT_EQ(snapshot_row(shown, 17),
            left + "------------------  起動時ｵﾌﾟｼｮﾝ  ---------------------- │");
  EXPECT_EQ(snapshot_row(shown, 20),
            left + "/abc    ABC-NETﾎﾞｰﾄﾞﾛｸﾞ         /awa    阿波と～くログ   │");
}

// f1, f9 and f10 only close the window: their fields do not stay pressed.
TEST(HelpWindow, OtherFunctionKeysLeaveNoFieldPressed) {
  for (const KeyCode key : {KEY_F1, KEY_F9, KEY_F10, KEY_SHIFT_F10}) {
    ScreenFixture f({key});
    // Draws the normal looks first, so that there is a panel row to compare with afterwards.
    for (int i = 1; i <= PANEL_ENTRIES; ++i) draw_panel_entry(i);
    const std::string panel = f.console().row_text(25);
    // The first cell of the f9 field. Fields in their normal look share g_funcColour, so this one
    // value also serves for columns 6 and 71, where the f1 and f10 fields begin.
    const TextAttr look = text_cell(64, 25)->attr;
    show_help(KEY_CONTEXT_READING);
    // The help context accepts every field, so read_key has already flipped the one for this key;
    // show_help must have flipped it back.
    for (int i = 1; i <= PANEL_ENTRIES; ++i) EXPECT_FALSE(panel_pressed(i)) << key << " " << i;
    EXPECT_EQ(f.console().row_text(25), panel) << key;
    // The label text alone would not show a field left pressed: these three have no altLabel and
    // differ only in their attributes.
    for (const int column : {6, 64, 71}) EXPECT_EQ(text_cell(column, 25)->attr, look) << key;
    EXPECT_EQ(g_vdmStop, 0);
  }
}

// Unlike the other function keys, f2 keeps its effect although the key also closes the window.
// Both values are checked because the field and g_vdmStop must change together.
TEST(HelpWindow, F2InTheWindowKeepsSpeechSwitchInStep) {
  ScreenFixture f({KEY_F2});
  show_help(KEY_CONTEXT_TITLE_LIST);
  EXPECT_TRUE(panel_pressed(PANEL_SPEECH));
  EXPECT_EQ(g_vdmStop, 1);
}

// With TNL_SPEAK_LIST the window is heard as it opens: the screen's name, then its lines
// that are not empty, the key-cap ends left out.
TEST(HelpWindow, HeardAsItOpensWithSpeakList) {
  for (const int speak_list : {0, 1}) {
    ScreenFixture f({KEY_RETURN});
    const std::string speech = f.use_speech_log();
    g_speakList = speak_list;
    show_help(KEY_CONTEXT_TITLE_LIST);
    const std::vector<std::string> heard = spoken_texts(speech);
    if (speak_list == 0) {
      EXPECT_TRUE(heard.empty());
      continue;
    }
    // No line of this screen's summary is empty, so none is skipped and heard[n] is line n.
    ASSERT_EQ(heard.size(), 11u);  // the name and ten lines
    EXPECT_EQ(heard[0], "タイトル選択");
    EXPECT_EQ(heard[1], " RETURN        本文閲覧");
    // Each bracket is heard as a blank, so "[A] " becomes " A  " and the words keep their
    // distance.
    EXPECT_EQ(heard[5], " A  もう一度  T  ｽﾚｯﾄﾞ順  U  親  J  K  次/前のｽﾚｯﾄﾞ");
    EXPECT_EQ(heard[8], " スラッシュ  N  検索 (SHIFT+N 逆)   L  絞込");
    EXPECT_EQ(heard[7], " I  現在位置 (番号/件数/未読)   M  既読/未読  B  印");
    EXPECT_EQ(heard[9], " Q  ESC        終了  SHIFT+ M  ｽﾚｯﾄﾞ全体既読/未読");
    EXPECT_EQ(heard[10], "VQ.DEF: TNL_READ_MARKS 0 印なし  TNL_READ_WHEN 既読条件");
  }
}

}  // namespace
