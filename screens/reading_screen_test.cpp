#include "screens/reading_screen.h"

#include <gtest/gtest.h>

#include "logindex/read_marks.h"
#include "settings/settings.h"
#include "tests/screen_fixture.h"

namespace {

// The row carrying the underline of the current line (0 when none).
int underlined_row() {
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
  EXPECT_EQ(spoken_texts(speech), lines({0, 18, 0, 18, 0, 0, 0}));
}

TEST(ReadingScreen, PagingOnAFortyLineTerminal) {
  ScreenFixture f({KEY_ROLL_UP, KEY_ROLL_UP, KEY_ROLL_DOWN, KEY_ESC}, 40);
  f.open_numbered(1, 100);
  EXPECT_EQ(g_screenLines, 40);
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ESC);
  // A page holds 34 lines; ROLL UP keeps the last line of the old page on top.
  EXPECT_EQ(f.row(5), "line 33");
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

// Read to its end: a body whose first page shows all but its last line is paged through
// by the ROLL UP that leaves it, though that line was never drawn.
TEST(ReadingScreen, RollUpOffTheLastPageReadsToTheEnd) {
  ScreenFixture f({KEY_ESC});
  f.open_numbered(1, 20);
  reset_message_marks(1);
  g_readWhen = ReadWhen::END;
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ESC);
  EXPECT_FALSE(message_read(0));
  f.console().add_keys({KEY_ROLL_UP});
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ROLL_UP);
  EXPECT_TRUE(message_read(0));
  g_readWhen = ReadWhen::OPEN;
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
  ScreenFixture f(keys({{KEY_TAB},
                        repeat(KEY_RIGHT, 6),
                        {KEY_LEFT, KEY_LEFT},
                        repeat(KEY_RIGHT, 3),
                        {KEY_LEFT, KEY_LEFT, KEY_TAB, KEY_ESC}}));
  const std::string speech = f.use_speech_log();
  g_vdmStop = 1;
  f.open_awatalk({{"kanji", {"aあbい", "漢x"}}});
  SnapshotConsole snap(f.console());
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ESC);
  EXPECT_EQ(spoken_texts(speech),
            std::vector<std::string>({"aあbい",                  // the line as the screen opens
                                      "a", "あ", "b", "い", "",  // to the end of the line
                                      "漢", "x",                 // on into the next line
                                      "漢", "",       // back: from position 0 to the end of line 0
                                      "漢", "x", "",  // right again through line 1
                                      "x", "漢",      // and back
                                      "漢x"}));       // TAB: line mode again, the line spoken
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
  ASSERT_GE(snap.cursors().size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(snap.cursors()[k], expected[k]) << k;
}

TEST(ReadingScreen, AutomaticReadingEscStopsAtLineZeroThenCloses) {
  ScreenFixture f(
      {HEADLESS_NO_KEY, HEADLESS_NO_KEY, HEADLESS_NO_KEY, HEADLESS_NO_KEY, KEY_ESC, KEY_ESC});
  const std::string speech = f.use_speech_log();
  f.open_numbered(2, 5);
  set_auto_reading(true);
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ESC);
  EXPECT_EQ(spoken_texts(speech), lines({0, 1, 2}));
  EXPECT_EQ(g_autoReading, 0);
  EXPECT_EQ(underlined_row(), 5);
}

TEST(ReadingScreen, AutomaticReadingReturnStopsWhereItIs) {
  ScreenFixture f({HEADLESS_NO_KEY, HEADLESS_NO_KEY, KEY_RETURN, KEY_ESC});
  const std::string speech = f.use_speech_log();
  f.open_numbered(2, 5);
  set_auto_reading(true);
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ESC);
  std::vector<std::string> heard = lines({0, 1});
  heard.push_back("読み上げ停止");  // said, and the line is not said again
  EXPECT_EQ(spoken_texts(speech), heard);
  EXPECT_EQ(underlined_row(), 6);
}

TEST(ReadingScreen, AutomaticReadingIgnoresActionKeysAndGoesOn) {
  ScreenFixture f({0x1970, KEY_HELP, KEY_UP, KEY_ESC});
  const std::string speech = f.use_speech_log();
  f.open_numbered(2, 5);
  set_auto_reading(true);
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
  ScreenFixture f({KEY_F2});
  const std::string speech = f.use_speech_log();
  f.open_numbered(2, 3);
  set_auto_reading(true);
  // f2 while reading aloud: speech off, reading stops.
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ESC);
  EXPECT_EQ(g_vdmStop, 1);
  EXPECT_TRUE(panel_pressed(PANEL_SPEECH));
  EXPECT_EQ(g_autoReading, 0);

  f.console().add_keys({KEY_F2});
  EXPECT_EQ(run_reading_screen(0, 1), KEY_RIGHT);  // on again: read to the end and on
  EXPECT_EQ(g_vdmStop, 0);
  EXPECT_EQ(g_autoReading, 1);
}

TEST(ReadingScreen, KeysWithoutAnActionRepeatTheLine) {
  // V (the first key of the editor sequence), E (no reply command for this kind), X and
  // space: the line is spoken again after each. P (a clip) is heard as its result instead.
  ScreenFixture f({0x2C76, 0x1970, 0x1265, 0x2A78, KEY_SPACE, KEY_ESC});
  const std::string speech = f.use_speech_log();
  g_vdmStop = 1;
  f.open_numbered(1, 3);
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ESC);
  EXPECT_EQ(spoken_texts(speech),
            (std::vector<std::string>{"line 0", "line 0", "クリップ tanlog.000", "line 0", "line 0",
                                      "line 0"}));
  EXPECT_EQ(g_commandRequest, EDITOR_SEQUENCE_BEGUN);
}

// With TNL_SPEAK_KEYS a key that does nothing says its name instead of the line, and V says
// what follows it; a key that acts is heard as before.
TEST(ReadingScreen, KeysThatDoNothingSayTheirNames) {
  // E (no reply command for this kind), X, space, f3 (no field), f1 (not taken here), Z
  // without V, then ↓, then V and Z, which ask for the editor.
  ScreenFixture f({0x1265, 0x2A78, KEY_SPACE, KEY_F3, KEY_F1, 0x297A, KEY_DOWN, 0x2C76, 0x297A});
  const std::string speech = f.use_speech_log();
  g_vdmStop = 1;
  g_speakKeys = 1;
  f.open_numbered(1, 3);
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ESC);
  EXPECT_EQ(g_commandRequest, EDITOR_REQUESTED);
  EXPECT_EQ(spoken_texts(speech), (std::vector<std::string>{"line 0", "E", "X", "スペース", "F3",
                                                            "F1", "Z", "line 1", "Zでエディタ"}));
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
  const std::string& before_del = snap.snapshots()[snap.snapshots().size() - 2];
  EXPECT_EQ(std::count(before_del.begin(), before_del.end(), '\n'), 20);
  EXPECT_EQ(std::count(snap.snapshots().back().begin(), snap.snapshots().back().end(), '\n'), 25);
}

TEST(ReadingScreen, EmptyBodyShowsOneEmptyLine) {
  ScreenFixture f({KEY_DOWN, KEY_ROLL_UP});
  f.open_bytes("Subject: a\r\nSubject: b\r\nx\r\n", LOG_AWATALK);
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ROLL_UP);
  EXPECT_EQ(f.console().bells(), 1);
  for (int row = 5; row <= 23; ++row) EXPECT_EQ(f.row(row), "") << row;
  EXPECT_EQ(underlined_row(), 5);
}

}  // namespace

namespace {

// A display line may end in a lone first byte (broken text in the log): stepping past it
// stands on the end of the line and never reads what lies behind the line's end.
TEST(ReadingScreen, CharacterModeAtALoneFirstByteStaysInTheLine) {
  ScreenFixture f({KEY_ESC, KEY_TAB, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_ESC});
  const std::string speech = f.use_speech_log();
  g_vdmStop = 1;
  f.open_bytes("Subject: a\r\nabcdefgh\r\nSubject: b\r\nab\x82\r\n", LOG_AWATALK);
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ESC);  // leaves "abcdefgh" behind in line 0
  EXPECT_EQ(run_reading_screen(1, 1), KEY_ESC);
  const std::vector<std::string> spoken = spoken_texts(speech);
  ASSERT_EQ(spoken.size(), 7u);
  EXPECT_EQ(spoken[2], "a");
  EXPECT_EQ(spoken[3], "b");
  EXPECT_EQ(spoken[5], "");   // the end of the line, not a byte behind it
  EXPECT_EQ(spoken[6], "a");  // and on: the line has no next line, its start again
}

}  // namespace

namespace {

// ESC while reading aloud goes silently to line 0; the keys after it that move the page
// or resume the reading speak their line again.
TEST(ReadingScreen, KeysAfterStoppingWithEscSpeakTheirLine) {
  struct Case {
    std::vector<KeyCode> keys;  // after the stop
    int body_lines;
    KeyCode result;
    std::vector<std::string> spoken;
  };
  const Case cases[] = {
      // ESC comes while line 0 is spoken: nothing more is handed over. HOME/CLR resumes
      // the reading from line 0, and it goes on to the next message.
      {{KEY_HOME}, 4, KEY_RIGHT, lines({0, 0, 1, 2, 3})},
      {{KEY_ROLL_UP, KEY_ESC}, 30, KEY_ESC, lines({0, 18})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "key " << c.keys.front());
    ScreenFixture f(keys({{HEADLESS_NO_KEY, KEY_ESC}, c.keys}));
    const std::string speech = f.use_speech_log();
    f.open_numbered(2, c.body_lines);
    set_auto_reading(true);
    EXPECT_EQ(run_reading_screen(0, 1), c.result);
    EXPECT_EQ(spoken_texts(speech), c.spoken);
  }
}

}  // namespace

namespace {

// NIFTY and lyric logs frame only the header: on a change of line mode the rows below the
// page are cleared all the same, so no line of the old page stays there.
TEST(ReadingScreen, DelClearsTheRowsBelowThePageForOpenFrames) {
  std::string nifty = "00001/00000 PXA01234  name      title one\r\n";
  for (int k = 0; k < 30; ++k) nifty += "line " + std::to_string(k) + "\r\n";
  ScreenFixture f({KEY_DEL, KEY_ESC});
  SnapshotConsole snap(f.console());
  f.open_bytes(nifty, LOG_NIFTY);
  g_kind = LOG_NIFTY;
  draw_main_screen();
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ESC);
  const std::string& shown = snap.snapshots().back();
  ASSERT_EQ(std::count(shown.begin(), shown.end(), '\n'), 20);
  EXPECT_EQ(snapshot_row(shown, 18), "line 13");
  EXPECT_EQ(snapshot_row(shown, 19), "");
  EXPECT_EQ(snapshot_row(shown, 20),
            "      File  VDM On                                              cliP   Quit");
}

}  // namespace

namespace {

// f9 arrives as P; the clip field is shown pressed only while the key is handled.
TEST(ReadingScreen, ClipFieldBackToNormalAfterP) {
  ScreenFixture f({KEY_F9, KEY_ESC});
  f.open_numbered(1, 3);
  draw_main_screen();
  EXPECT_EQ(run_reading_screen(0, 1), KEY_ESC);
  EXPECT_FALSE(panel_pressed(PANEL_CLIP));
  EXPECT_EQ(attr_at(64, 25), 0xA5);
  EXPECT_EQ(f.row(25).substr(63, 6), " cliP ");
}

// I speaks the message and the line in words ("m件中n件目 k行中l行目"), counted from 1, and
// then the line again; while reading aloud it passes the filter, and the reading goes on
// from the line. The screen shows nothing of it.
TEST(ReadingScreen, WhereTheUserIsByMessageAndLine) {
  {
    ScreenFixture f({KEY_DOWN, 0x1769, KEY_ESC});
    const std::string speech = f.use_speech_log();
    f.open_numbered(4, 5);
    EXPECT_EQ(run_reading_screen(1, 1), KEY_ESC);
    EXPECT_EQ(spoken_texts(speech),
              (std::vector<std::string>{"line 0", "line 1", "4件中2件目 5行中2行目", "line 1"}));
  }
  {
    ScreenFixture f({HEADLESS_NO_KEY, HEADLESS_NO_KEY, 0x1749, KEY_RETURN, KEY_ESC});
    const std::string speech = f.use_speech_log();
    f.open_numbered(4, 5);
    set_auto_reading(true);
    EXPECT_EQ(run_reading_screen(3, 1), KEY_ESC);
    EXPECT_EQ(spoken_texts(speech),
              (std::vector<std::string>{"line 0", "line 1", "4件中4件目 5行中2行目", "line 1",
                                        "読み上げ停止"}));
  }
}

}  // namespace

namespace {

// A key that comes while a message is read aloud acts as the key table's field for it
// says: the arrows and I go on, UP and TAB stop the reading first, RETURN halts it where
// it is and ESC halts it to go back to the first line (both as KEY_AUTO_STOP), f2 is the
// speech switch as always, and every other key is dropped.
TEST(ReadingScreen, KeysWhileReadingAloudActByTheKeyTable) {
  const struct {
    KeyCode key;  // HEADLESS_NO_KEY: nothing typed
    KeyCode expected;
    uint8_t auto_after;
  } cases[] = {
      {KEY_UP, KEY_UP, 0},     {KEY_DOWN, KEY_DOWN, 1},
      {KEY_LEFT, KEY_LEFT, 1}, {KEY_RIGHT, KEY_RIGHT, 1},
      {KEY_F2, KEY_F2, 1},     {KEY_RETURN, KEY_AUTO_STOP, 0},
      {KEY_TAB, KEY_TAB, 0},   {KEY_ESC, KEY_AUTO_STOP, 1},
      {0x1769, 0x1769, 1},     {KEY_SLASH, KEY_SLASH, 1},  // I, /
      {KEY_SPACE, 0, 1},       {0x1970, 0, 1},             // P
      {KEY_F9, 0, 1},          {KEY_HOME, 0, 1},
      {KEY_ROLL_UP, 0, 1},     {HEADLESS_NO_KEY, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "key " << c.key);
    ScreenFixture f({c.key});
    set_auto_reading(true);
    EXPECT_EQ(take_key_while_reading(read_key(1, KEY_CONTEXT_READING)), c.expected);
    EXPECT_EQ(g_autoReading, c.auto_after);
  }
}

// A function key dropped while reading aloud has done nothing: its field keeps its look.
// f2 acts and flips as always.
TEST(ReadingScreen, FieldOfAKeyDroppedWhileReadingAloudDoesNotFlip) {
  const struct {
    KeyCode key;
    int entry;
    int pressed_after;
  } cases[] = {{KEY_F9, 9, 0}, {KEY_F10, 10, 0}, {0x8A00, 9, 0}, {KEY_F2, 2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "key " << c.key);
    ScreenFixture f({c.key});
    draw_panel();
    set_auto_reading(true);
    take_key_while_reading(read_key(1, KEY_CONTEXT_READING));
    EXPECT_EQ(panel_pressed(c.entry), c.pressed_after != 0);
    const PanelEntry& e = panel_entry(c.entry);
    EXPECT_EQ(attr_at(e.column, g_screenLines), c.pressed_after ? 0xC7 : 0xA5);
  }
}

}  // namespace
