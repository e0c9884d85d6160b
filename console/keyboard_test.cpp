#include "console/keyboard.h"

#include <gtest/gtest.h>

#include "console/headless_backend.h"
#include "console/text_screen.h"

namespace {

TEST(Keyboard, PollTakesKeysInOrderThenFindsNone) {
  HeadlessConsole console({KEY_RETURN, 0x1071, KEY_ESC});
  EXPECT_EQ(poll_key(), KEY_RETURN);
  EXPECT_EQ(poll_key(), 0x1071);
  EXPECT_EQ(poll_key(), KEY_ESC);
  EXPECT_EQ(poll_key(), 0);
  EXPECT_EQ(poll_key(), 0);
  EXPECT_EQ(console.end_escapes(), 0);  // polling alone never makes up a key
}

TEST(Keyboard, ShiftStateOfTheKeyJustRead) {
  HeadlessConsole console(
      {0x1D41 /* A */, 0x1D61 /* a */, 0x1D01 /* CTRL+A */, 0x8400, KEY_F3, 0x0121 /* ! */});
  console.add_key(0x1D41, SHIFT_KEY_BIT | CTRL_KEY_BIT | 0x02);
  const ShiftState expected[] = {SHIFT_KEY_BIT, 0, CTRL_KEY_BIT, SHIFT_KEY_BIT, 0, SHIFT_KEY_BIT};
  for (ShiftState want : expected) {
    wait_key();
    EXPECT_EQ(read_shift_state(), want);
  }
  wait_key();
  EXPECT_EQ(read_shift_state() & (SHIFT_KEY_BIT | CTRL_KEY_BIT), SHIFT_KEY_BIT | CTRL_KEY_BIT);
  EXPECT_EQ(read_shift_state(), read_shift_state());  // reading removes nothing
}

// Characters no key types reach the program only while text input is on; every key
// read then tells the character it types.
TEST(Keyboard, TypedTextOnlyWhileTextInputIsOn) {
  HeadlessConsole console;
  console.add_text("a\xE3\x81\x82");  // a, あ
  EXPECT_EQ(poll_key(), 0x1D61);
  EXPECT_EQ(read_key_text(), U'a');
  EXPECT_EQ(poll_key(), 0);  // あ is dropped
  console.add_text("\xE3\x81\x82 ");
  set_text_input(true);
  EXPECT_EQ(poll_key(), KEY_TEXT);
  EXPECT_EQ(read_key_text(), U'\u3042');
  EXPECT_EQ(poll_key(), KEY_SPACE);
  EXPECT_EQ(read_key_text(), U' ');
  console.add_keys({KEY_UP});
  EXPECT_EQ(poll_key(), KEY_UP);
  EXPECT_EQ(read_key_text(), 0U);
  set_text_input(false);
  EXPECT_FALSE(text_input_on());
}

TEST(Keyboard, KeyWaitingLeavesTheKey) {
  HeadlessConsole console({HEADLESS_NO_KEY, KEY_DOWN});
  EXPECT_FALSE(key_waiting(0));  // the script's "no key" look
  EXPECT_TRUE(key_waiting(100));
  EXPECT_TRUE(key_waiting(0));
  EXPECT_EQ(poll_key(), KEY_DOWN);
  EXPECT_FALSE(key_waiting(0));
  EXPECT_GT(console.presentations(), 0);  // waiting presents the screen first
}

TEST(Keyboard, FlushDiscardsWaitingKeys) {
  HeadlessConsole console({KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT});
  ASSERT_TRUE(key_waiting(0));
  flush_key_buffer();
  EXPECT_EQ(poll_key(), KEY_DOWN);  // the next key typed after the flush
  EXPECT_EQ(console.keys_left(), 2u);
}

TEST(Keyboard, WaitPassesOverNoKeyEntries) {
  HeadlessConsole console({HEADLESS_NO_KEY, HEADLESS_NO_KEY, KEY_HOME});
  EXPECT_EQ(wait_key(), KEY_HOME);
}

TEST(Keyboard, EndOfScriptGivesEscToWaitsOnly) {
  HeadlessConsole console({KEY_TAB});
  EXPECT_EQ(wait_key(), KEY_TAB);
  EXPECT_EQ(poll_key(), 0);
  EXPECT_FALSE(key_waiting(0));
  EXPECT_EQ(wait_key(), KEY_ESC);
  // A key loop that polls and waits briefly in between ends too.
  KeyCode k = 0;
  while ((k = poll_key()) == 0) key_waiting(100);
  EXPECT_EQ(k, KEY_ESC);
  EXPECT_EQ(console.end_escapes(), 2);
}

TEST(Keyboard, ScreenLoopThatIgnoresEscIsStopped) {
  EXPECT_DEATH(
      {
        HeadlessConsole console;
        for (;;) wait_key();
      },
      "script ended");
}

TEST(Keyboard, WithoutBackend) {
  ASSERT_EQ(installed_screen_backend(), nullptr);
  EXPECT_EQ(poll_key(), 0);
  EXPECT_FALSE(key_waiting(50));
  EXPECT_EQ(wait_key(), KEY_ESC);
  flush_key_buffer();
}

TEST(Keyboard, FunctionKeyCodes) {
  EXPECT_EQ(key_codes::function(1), KEY_F1);
  EXPECT_EQ(key_codes::function(10), KEY_F10);
  EXPECT_EQ(key_codes::shift_function(3), 0x8400);
  EXPECT_EQ(scan_code(0x1071), SCAN_Q);
  EXPECT_EQ(scan_code(KEY_ESC), 0);
}

}  // namespace
