/*
 * Feeds scripted keys to read_key and checks the key it returns together with its side effects:
 * the field flipped, the bell, the clock row, the shift state and the spoken switch. A key passes
 * through the SHIFT folding first and the panel translation after it, so the table of cases
 * exercises both steps at once. The panel tests then look at the cells drawn on row g_screenLines,
 * where an accepted key redraws its field without a further call.
 */
#include "screenkit/key_panel.h"

#include <gtest/gtest.h>

#include "console/keyboard.h"
#include "tests/screen_fixture.h"

namespace {

// One key read in one context. A refused function key comes back unchanged with one bell; an
// accepted one becomes its field's letter key, without a bell.
struct TranslationCase {
  KeyCode key;
  int context;
  KeyCode expected;
  int bells;
  int flipped_entry;  // 0: no field flips
};

TEST(ReadKey, PanelTranslationByContext) {
  // Folding keeps the low 12 bits and sets the top digit to 6: 0x8400 becomes 0x6400, which is f3.
  // Blank fields have function key 0 and are skipped, so f3 and f8 pass without bell or flip.
  const TranslationCase cases[] = {
      {KEY_F1, KEY_CONTEXT_TITLE_LIST, 0x2066, 0, 1},
      {KEY_F1, KEY_CONTEXT_FILE_SELECT, KEY_F1, 1, 0},
      {KEY_F1, KEY_CONTEXT_READING, KEY_F1, 1, 0},
      {KEY_F1, KEY_CONTEXT_HELP, 0x2066, 0, 1},
      {KEY_F2, KEY_CONTEXT_FILE_SELECT, KEY_F2, 0, 2},
      {KEY_F2, KEY_CONTEXT_READING, KEY_F2, 0, 2},
      {KEY_F9, KEY_CONTEXT_READING, 0x1970, 0, 9},
      {KEY_F9, KEY_CONTEXT_TITLE_LIST, KEY_F9, 1, 0},
      {KEY_F10, KEY_CONTEXT_READING, 0x1071, 0, 10},
      {KEY_F10, KEY_CONTEXT_FILE_SELECT, KEY_F10, 1, 0},
      {0x8B00, KEY_CONTEXT_READING, 0x1071, 0, 10},    // SHIFT+f10 folds onto f10
      {0x8400, KEY_CONTEXT_TITLE_LIST, KEY_F3, 0, 0},  // SHIFT+f3: no field
      {KEY_F3, KEY_CONTEXT_READING, KEY_F3, 0, 0},
      {KEY_F8, KEY_CONTEXT_TITLE_LIST, KEY_F8, 0, 0},
      {0x8100, KEY_CONTEXT_TITLE_LIST, 0x8100, 0, 0},  // below SHIFT+f1: left alone
      {0x1071, KEY_CONTEXT_TITLE_LIST, 0x1071, 0, 0},
  };
  for (const TranslationCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "key " << c.key << " context " << c.context);
    // A new fixture for each case, since a flip left from the case before would show up as a
    // pressed field.
    ScreenFixture f({c.key});
    EXPECT_EQ(read_key(0, c.context), c.expected);
    EXPECT_EQ(f.console().bells(), c.bells);
    for (int i = 1; i <= PANEL_ENTRIES; ++i)
      EXPECT_EQ(panel_pressed(i), i == c.flipped_entry) << "field " << i;
  }
}

// With autoFilter 0 read_key waits for a real key even though reading is on, and leaves
// g_autoReading as it was for the next call.
TEST(ReadKey, NoFilterWithoutAutoFilterAndStateKept) {
  ScreenFixture f({KEY_SPACE, KEY_RETURN});
  set_auto_reading(true);
  EXPECT_EQ(read_key(0, KEY_CONTEXT_TITLE_LIST), KEY_SPACE);
  EXPECT_EQ(g_autoReading, 1);
  EXPECT_EQ(read_key(0, KEY_CONTEXT_TITLE_LIST), KEY_RETURN);
  EXPECT_EQ(g_autoReading, 1);
}

TEST(ReadKey, NoKeyWhileReadingAloudReturnsAtOnceWithClock) {
  ScreenFixture f;
  set_auto_reading(true);
  EXPECT_EQ(read_key(1, KEY_CONTEXT_READING), 0);
  EXPECT_EQ(f.console().end_escapes(), 0);  // it never waited
  // The separators are checked, not the digits, so the result does not depend on the time of the
  // run: a four-digit year from column 31 puts the first slash in column 35.
  EXPECT_EQ(code_at(35, 2), '/');           // the date at column 31
  EXPECT_EQ(code_at(44, 2), ':');           // the time at column 42
}

// The first presentation of a screen, when the key wait begins, already has the date and
// the time in the clock row.
TEST(ReadKey, TheClockIsDrawnBeforeTheScreenIsShown) {
  for (const int context : {KEY_CONTEXT_FILE_SELECT, KEY_CONTEXT_TITLE_LIST, KEY_CONTEXT_READING}) {
    // The empty look at the keyboard comes before RETURN, so that read_key has to wait and the
    // screen is presented.
    ScreenFixture f({HEADLESS_NO_KEY, KEY_RETURN});
    // Whatever stands in the clock row afterwards was drawn by read_key itself.
    clear_area(1, 2, 80, 2);
    EXPECT_EQ(read_key(context == KEY_CONTEXT_READING ? 1 : 0, context), KEY_RETURN);
    ASSERT_GT(f.console().presentations(), 0);
    const std::string shown = f.console().shown_row_text(2);
    // substr counts from 0, so 34 is column 35 and 43 is column 44.
    EXPECT_EQ(shown.substr(34, 1), "/") << shown;
    EXPECT_EQ(shown.substr(43, 1), ":") << shown;
  }
}

TEST(ReadKey, ShiftDown) {
  ScreenFixture f;
  f.console().add_key(0x1051, SHIFT_KEY_BIT);  // "Q"
  // CTRL is held as well, because read_key must test the SHIFT bit by itself and not compare the
  // whole state.
  f.console().add_key(0x2906, CTRL_KEY_BIT | SHIFT_KEY_BIT);
  EXPECT_EQ(read_key(0, KEY_CONTEXT_TITLE_LIST), 0x1051);
  EXPECT_EQ(g_shiftDown, 1);
  EXPECT_EQ(read_key(0, KEY_CONTEXT_TITLE_LIST), 0x2906);
  EXPECT_EQ(g_shiftDown, 1);
}

TEST(Panel, SpeechFieldLabelsAndLooks) {
  ScreenFixture f({KEY_F2, KEY_F2});
  draw_panel();
  const int last = g_screenLines;
  EXPECT_EQ(f.row(last),
            "      File  VDM On                                              cliP   Quit");
  EXPECT_EQ(attr_at(13, last), 0xA1 + 4);  // FUNC_COMMAND 45: cyan, reversed
  // A field is six cells wide, 13-18 here, so column 19 is the gap before the next one and keeps
  // the plain attribute.
  EXPECT_EQ(attr_at(19, last), PLAIN_ATTR);

  read_key(0, KEY_CONTEXT_TITLE_LIST);
  EXPECT_EQ(f.row(last).substr(12, 6), "VDM Of");
  EXPECT_EQ(attr_at(13, last), 0xC7);  // yellow, reversed and blinking
  EXPECT_EQ(attr_at(18, last), 0xC7);
  read_key(0, KEY_CONTEXT_TITLE_LIST);
  EXPECT_EQ(f.row(last).substr(12, 6), "VDM On");
  EXPECT_EQ(attr_at(13, last), 0xA5);
}

// f2 says how the switch now stands, on every screen but the reading screen, which says it
// itself once its reading has followed the switch.
TEST(Panel, TheSpeechSwitchIsHeard) {
  ScreenFixture f({KEY_F2, KEY_F2, KEY_F2});
  const std::string speech = f.use_speech_log();
  read_key(0, KEY_CONTEXT_TITLE_LIST);
  read_key(0, KEY_CONTEXT_FILE_SELECT);
  read_key(0, KEY_CONTEXT_READING);
  // Three presses leave the switch off, on and off again, but the third, read in the reading
  // context, adds no text.
  EXPECT_EQ(spoken_texts(speech), (std::vector<std::string>{"読み上げ オフ", "読み上げ オン"}));
}

TEST(Panel, DrawnOnTheLastLineInUse) {
  ScreenFixture f;
  g_screenLines = 20;
  draw_panel_entry(PANEL_QUIT);
  // The field starts in column 71, index 70, with the blank that leads its label.
  EXPECT_EQ(f.row(20).substr(70), " Quit");
  EXPECT_EQ(f.row(25), "");
}

}  // namespace
