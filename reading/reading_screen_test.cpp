#include "reading/reading_screen.h"

#include <gtest/gtest.h>

#include "tests/screen_fixture.h"

namespace {

// The row carrying the underline of the current line (0 when none).
int underlined_row() {
  // Goes on through all the rows after a hit so that a second underline is reported, and checks
  // column 80 because the underline must span the full width.
  int found = 0;
  for (int row = 1; row <= text_grid_rows(); ++row) {
    if (attr_at(1, row) & ATTR_UNDERLINE) {
      EXPECT_EQ(found, 0) << "a second underline on row " << row;
      EXPECT_TRUE(attr_at(80, row) & ATTR_UNDERLINE);
      found = row;
    }
  }
  return found;
}

std::vector<std::string> lines(std::initializer_list<int> numbers) {
  std::vector<std::string> out;
  for (int n : numbers) out.push_back("line " + std::to_string(n));
  return out;
}

TEST(ReadingScreen, OpensWithTitleAndFirstPage) {
  ScreenFixture f({KEY_ESC});
  const std::string speech = f.use_speech_log();
  f.open_numbered(2, 30);
  draw_main_screen();
  EXPECT_EQ(run_reading_screen(1, 1), KEY_ESC);
  // Three bytes are one box-drawing character in UTF-8. In row 3 the 16 bytes of the title and 62
  // spaces fill the 78 columns between the borders.
  EXPECT_EQ(f.row(2).substr(0, 3), "┌");
  EXPECT_EQ(f.row(3), "│Subject: title 1" + std::string(62, ' ') + "│");
  EXPECT_EQ(f.row(4).substr(0, 3), "└");
  EXPECT_EQ(f.row(5), "line 0");
  EXPECT_EQ(f.row(23), "line 18");
  EXPECT_EQ(f.row(24), "");
  EXPECT_EQ(f.row(25).substr(0, 12), "      File  ");
  EXPECT_EQ(underlined_row(), 5);
  EXPECT_EQ(spoken_texts(speech), lines({0}));
  EXPECT_FALSE(text_cursor_shown());
}

TEST(ReadingScreen, SilentWhenOpenedWithoutSpeakFlag) {
  ScreenFixture f({KEY_DOWN, KEY_ESC});
  const std::string speech = f.use_speech_log();
  g_vdmStop = 1;
  f.open_numbered(1, 5);
  EXPECT_EQ(run_reading_screen(0, 0), KEY_ESC);
  EXPECT_EQ(spoken_texts(speech), lines({1}));
}

TEST(ReadingScreen, PagingFortyLines) {
  ScreenFixture f({KEY_ROLL_UP, KEY_ESC});
  const std::string speech = f.use_speech_log();
  f.open_numbered(1, 40);
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ESC);
  EXPECT_EQ(f.row(5), "line 18");
  EXPECT_EQ(f.row(23), "line 36");
  EXPECT_EQ(underlined_row(), 5);

  f.console().add_keys({KEY_ROLL_UP, KEY_ROLL_DOWN, KEY_ESC});
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ESC);
  EXPECT_EQ(f.row(5), "line 0");
  EXPECT_EQ(f.row(23), "line 18");
  EXPECT_EQ(underlined_row(), 5);

  // At the top ROLL DOWN and left hand the move to the title list.
  f.console().add_keys({KEY_ROLL_DOWN});
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ROLL_DOWN);
  f.console().add_keys({KEY_LEFT});
  EXPECT_EQ(run_reading_screen(0, 1), KEY_LEFT);
  // By run: 0, 18, then 0, 18, 0, then a single 0 for each of the last two, which spoke only on
  // opening.
  EXPECT_EQ(spoken_texts(speech), lines({0, 18, 0, 18, 0, 0, 0}));
}

TEST(ReadingScreen, PagingOnAFortyLineTerminal) {
  ScreenFixture f({KEY_ROLL_UP, KEY_ROLL_UP, KEY_ROLL_DOWN, KEY_ESC}, 40);
  f.open_numbered(1, 100);
  EXPECT_EQ(g_screenLines, 40);
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ESC);
  // A page holds 34 lines; ROLL UP keeps the last line of the old page on top.
  EXPECT_EQ(f.row(5), "line 33");
  // The top line went 0, 33, 66 and back to 33, so the last of the 34 rows shows 33 + 33 = 66.
  EXPECT_EQ(f.row(38), "line 66");
  EXPECT_EQ(f.row(39), "");
  EXPECT_EQ(f.row(40).substr(0, 12), "      File  ");
  EXPECT_EQ(underlined_row(), 5);
}

TEST(ReadingScreen, TwentyLinesRollUpLeavesAndDownScrollsByOne) {
  ScreenFixture f({KEY_ROLL_UP});
  f.open_numbered(1, 20);
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ROLL_UP);
  EXPECT_EQ(f.row(23), "line 18");

  f.console().add_keys(keys({repeat(KEY_DOWN, 19), {KEY_ESC}}));
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ESC);
  EXPECT_EQ(f.row(5), "line 1");
  EXPECT_EQ(f.row(23), "line 19");
  EXPECT_EQ(underlined_row(), 23);
}

TEST(ReadingScreen, ShortBodyGoesStraightToTheNextMessage) {
  for (KeyCode key : {KEY_ROLL_UP, KEY_RIGHT}) {
    ScreenFixture f({key});
    f.open_numbered(2, 3);
    EXPECT_EQ(run_reading_screen(0, 1), key);
  }
}

TEST(ReadingScreen, EndsOfTheBodyBeepAndStaySilent) {
  ScreenFixture f({KEY_UP, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ESC});
  const std::string speech = f.use_speech_log();
  g_vdmStop = 1;
  f.open_numbered(1, 3);
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ESC);
  EXPECT_EQ(f.console().bells(), 2);
  EXPECT_EQ(spoken_texts(speech), lines({0, 1, 2}));
  EXPECT_EQ(underlined_row(), 7);
}

TEST(ReadingScreen, QuitKeysReturnZero) {
  for (KeyCode key : {KeyCode{0x1071}, KeyCode{0x1051}, KEY_F10, KeyCode{0x8B00}}) {
    ScreenFixture f({key});
    f.open_numbered(1, 3);
    EXPECT_EQ(run_reading_screen(0, 1), 0) << std::hex << key;
  }
}

TEST(ReadingScreen, CharacterModeAcrossDoubleByteCharacters) {
  ScreenFixture f(keys({{KEY_TAB}, repeat(KEY_RIGHT, 6), {KEY_LEFT, KEY_LEFT}, repeat(KEY_RIGHT, 3),
                        {KEY_LEFT, KEY_LEFT, KEY_TAB, KEY_ESC}}));
  const std::string speech = f.use_speech_log();
  g_vdmStop = 1;
  f.open_awatalk({{"kanji", {"aあbい", "漢x"}}});
  SnapshotConsole snap(f.console());
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ESC);
  EXPECT_EQ(spoken_texts(speech),
            std::vector<std::string>({"aあbい",  // the line as the screen opens
                                      "a", "あ", "b", "い", "",  // to the end of the line
                                      "漢", "x",  // on into the next line
                                      "漢", "",   // back: from position 0 to the end of line 0
                                      "漢", "x", "",  // right again through line 1
                                      "x", "漢",  // and back
                                      "漢x"}));  // TAB: line mode again, the line spoken
  EXPECT_FALSE(text_cursor_shown());
}

TEST(ReadingScreen, CharacterModeCursorStandsOnTheCharacter) {
  ScreenFixture f({KEY_TAB, KEY_RIGHT, KEY_RIGHT, KEY_UP});
  f.open_awatalk({{"kanji", {"aあbい"}}});
  SnapshotConsole snap(f.console());
  run_reading_screen(0, 1);
  // At each look for a key: line mode on column 1; TAB shows the cursor on "a" (column 1),
  // then on あ (column 2), then on b (column 4); up leaves character mode.
  const std::vector<std::pair<int, bool>> expected = {
      {4 * 80, false}, {4 * 80, true}, {4 * 80 + 1, true}, {4 * 80 + 3, true}, {4 * 80, false}};
  // A position is (row - 1) * 80 + column - 1: row 5 starts at 320, and b stands at 323 because あ
  // takes two columns. Further looks for a key are allowed; the ASSERT keeps the index below
  // inside the list.
  ASSERT_GE(snap.cursors().size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(snap.cursors()[k], expected[k]) << k;
}

TEST(ReadingScreen, AutomaticReadingEscStopsAtLineZeroThenCloses) {
  ScreenFixture f({HEADLESS_NO_KEY, HEADLESS_NO_KEY, HEADLESS_NO_KEY, HEADLESS_NO_KEY, KEY_ESC,
                   KEY_ESC});
  const std::string speech = f.use_speech_log();
  f.open_numbered(2, 5);
  g_autoReading = 1;
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ESC);
  EXPECT_EQ(spoken_texts(speech), lines({0, 1, 2}));
  EXPECT_EQ(g_autoReading, 0);
  EXPECT_EQ(underlined_row(), 5);
}

TEST(ReadingScreen, AutomaticReadingReturnStopsWhereItIs) {
  ScreenFixture f({HEADLESS_NO_KEY, HEADLESS_NO_KEY, KEY_RETURN, KEY_ESC});
  const std::string speech = f.use_speech_log();
  f.open_numbered(2, 5);
  g_autoReading = 1;
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ESC);
  EXPECT_EQ(spoken_texts(speech), lines({0, 1}));
  EXPECT_EQ(underlined_row(), 6);
}

TEST(ReadingScreen, AutomaticReadingIgnoresActionKeysAndGoesOn) {
  ScreenFixture f({0x1970, KEY_HELP, KEY_UP, KEY_ESC});
  const std::string speech = f.use_speech_log();
  f.open_numbered(2, 5);
  g_autoReading = 1;
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ESC);
  EXPECT_EQ(spoken_texts(speech), lines({0, 1, 2, 1}));
}

TEST(ReadingScreen, HomeResumesAutomaticReadingToTheNextMessage) {
  ScreenFixture f({KEY_DOWN, KEY_HOME});
  const std::string speech = f.use_speech_log();
  g_vdmStop = 1;
  f.open_numbered(2, 4);
  EXPECT_EQ(run_reading_screen(0, 1), KEY_RIGHT);
  EXPECT_EQ(spoken_texts(speech), lines({0, 1, 1, 2, 3}));
}

TEST(ReadingScreen, F2SwitchesSpeechAndAutomaticReading) {
  // With automatic reading off, an empty key queue ends the run as ESC does; with it on, reading
  // continues without keys. So the single F2 of the first run leads to KEY_ESC and that of the
  // second to KEY_RIGHT.
  ScreenFixture f({KEY_F2});
  const std::string speech = f.use_speech_log();
  f.open_numbered(2, 3);
  g_autoReading = 1;
  // f2 while reading aloud: speech off, reading stops.
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ESC);
  EXPECT_EQ(g_vdmStop, 1);
  EXPECT_EQ(g_panel[1].pressed, 1);
  EXPECT_EQ(g_autoReading, 0);

  f.console().add_keys({KEY_F2});
  EXPECT_EQ(run_reading_screen(0, 1), KEY_RIGHT);  // on again: read to the end and on
  EXPECT_EQ(g_vdmStop, 0);
  EXPECT_EQ(g_autoReading, 1);
}

TEST(ReadingScreen, KeysWithoutAnActionRepeatTheLine) {
  ScreenFixture f({0x2C76, 0x2976, 0x1970, 0x1265, KEY_SPACE, KEY_ESC});
  const std::string speech = f.use_speech_log();
  g_vdmStop = 1;
  f.open_numbered(1, 3);
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ESC);
  EXPECT_EQ(spoken_texts(speech), lines({0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(g_commandRequest, 0);
}

TEST(ReadingScreen, AlternativeLineModeOnDel) {
  ScreenFixture f(keys({repeat(KEY_DOWN, 16), {KEY_DEL, KEY_ESC}}));
  SnapshotConsole snap(f.console());
  f.open_numbered(1, 30);
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ESC);
  EXPECT_EQ(g_altLineMode, 1);
  EXPECT_EQ(g_screenLines, 25);
  EXPECT_EQ(get_text_lines(), 25);  // given back when the message closed

  // While on: 20 lines, the panel on row 20, the current line 16 the page's last line.
  const std::string& shown = snap.snapshots().back();
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 20);
  EXPECT_EQ(snapshot_row(shown, 18), "line 16");
  EXPECT_EQ(snapshot_row(shown, 5), "line 3");
  EXPECT_EQ(snapshot_row(shown, 20).substr(0, 12), "      File  ");

  // The next message opens in the same mode; DEL there switches it off.
  f.console().add_keys({KEY_DEL, KEY_ESC});
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ESC);
  EXPECT_EQ(g_altLineMode, 0);
  // The second run looks for a key twice, so the last snapshot but one shows the screen before DEL
  // and the last one the screen after it.
  const std::string& before_del = snap.snapshots()[snap.snapshots().size() - 2];
  EXPECT_EQ(std::count(before_del.begin(), before_del.end(), '\n'), 20);
  EXPECT_EQ(std::count(snap.snapshots().back().begin(), snap.snapshots().back().end(), '\n'), 25);
}

TEST(ReadingScreen, EmptyBodyShowsOneEmptyLine) {
  ScreenFixture f({KEY_DOWN, KEY_ROLL_UP});
  // The second Subject line follows the first at once, so message 0 has no body lines; the screen
  // still has a current line, on which DOWN rings.
  f.open_bytes("Subject: a\r\nSubject: b\r\nx\r\n", LOG_AWATALK);
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ROLL_UP);
  EXPECT_EQ(f.console().bells(), 1);
  for (int row = 5; row <= 23; ++row) EXPECT_EQ(f.row(row), "") << row;
  EXPECT_EQ(underlined_row(), 5);
}

}  // namespace
