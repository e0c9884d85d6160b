/*
 * Checks translate_terminal_key against tables: a character or an ncurses key code goes in, a key
 * code with its shift state must come out. Accepted inputs go through one helper that compares
 * both results; the last test feeds inputs that must be refused. The expected codes of character
 * keys hold the scan code in the high byte and the character in the low byte, so 0x1071 is scan
 * code 10h with 'q' (71h).
 */
#include "console/terminal_keys.h"

#define NCURSES_NOMACROS
#include <curses.h>

#include <gtest/gtest.h>

namespace {

using namespace key_codes;

// The three arguments of translate_terminal_key, then the expected result. The last two fields are
// mere fillers in the table of refused inputs.
struct Case {
  int value;
  bool is_key_code;
  const char* name;
  KeyCode code;
  ShiftState shift;
};

void check(const Case& c) {
  // The shift state starts at FFh, so a translation that never sets it cannot pass where 0 is
  // expected.
  KeyEvent k{0, 0xFF};
  // A failed ASSERT returns from this helper only: the comparisons below are skipped, and the
  // caller's loop goes on with the next row.
  ASSERT_TRUE(translate_terminal_key(c.value, c.is_key_code, c.name, &k))
      << std::hex << c.value << " " << (c.name ? c.name : "");
  EXPECT_EQ(k.code, c.code) << std::hex << c.value << " " << (c.name ? c.name : "");
  EXPECT_EQ(k.shift, c.shift) << std::hex << c.value << " " << (c.name ? c.name : "");
}

// A shifted symbol keeps the scan code of its key and changes the low byte: ';' is 263Bh, '+' is
// 262Bh.
TEST(TerminalKeys, Characters) {
  const Case cases[] = {
      {'1', false, nullptr, 0x0131, 0},
      {'0', false, nullptr, 0x0A30, 0},
      {'!', false, nullptr, 0x0121, SHIFT_KEY_BIT},
      {'-', false, nullptr, 0x0B2D, 0},
      {'=', false, nullptr, 0x0B3D, SHIFT_KEY_BIT},
      {'^', false, nullptr, 0x0C5E, 0},
      {'~', false, nullptr, 0x0C7E, SHIFT_KEY_BIT},
      {'\\', false, nullptr, 0x0D5C, 0},
      {'|', false, nullptr, 0x0D7C, SHIFT_KEY_BIT},
      {'q', false, nullptr, 0x1071, 0},
      {'Q', false, nullptr, 0x1051, SHIFT_KEY_BIT},
      {'p', false, nullptr, 0x1970, 0},
      {'@', false, nullptr, 0x1A40, 0},
      {'`', false, nullptr, 0x1A60, SHIFT_KEY_BIT},
      {'[', false, nullptr, 0x1B5B, 0},
      {'{', false, nullptr, 0x1B7B, SHIFT_KEY_BIT},
      {'a', false, nullptr, 0x1D61, 0},
      {'f', false, nullptr, 0x2066, 0},
      {'l', false, nullptr, 0x256C, 0},
      {';', false, nullptr, 0x263B, 0},
      {'+', false, nullptr, 0x262B, SHIFT_KEY_BIT},
      {':', false, nullptr, 0x273A, 0},
      {'*', false, nullptr, 0x272A, SHIFT_KEY_BIT},
      {']', false, nullptr, 0x285D, 0},
      {'}', false, nullptr, 0x287D, SHIFT_KEY_BIT},
      {'z', false, nullptr, 0x297A, 0},
      {'V', false, nullptr, 0x2C56, SHIFT_KEY_BIT},
      {'m', false, nullptr, 0x2F6D, 0},
      {',', false, nullptr, 0x302C, 0},
      {'<', false, nullptr, 0x303C, SHIFT_KEY_BIT},
      {'.', false, nullptr, 0x312E, 0},
      {'>', false, nullptr, 0x313E, SHIFT_KEY_BIT},
      {'/', false, nullptr, 0x322F, 0},
      {'?', false, nullptr, 0x323F, SHIFT_KEY_BIT},
      {'_', false, nullptr, 0x335F, 0},
      {' ', false, nullptr, 0x3420, 0},
  };
  for (const Case& c : cases) check(c);
}

// Every character key of the keyboard, row by row from the scan code of its first key,
// typed alone and with SHIFT.
TEST(TerminalKeys, EveryCharacterKeyOnItsScanCode) {
  const struct Row {
    // Scan codes rise by one along a row: 'w' at index 1 of the second row has 10h + 1 = 11h.
    // `shifted` must be as long as `plain`, because the loop stops at the end of `plain` alone.
    int first_scan;
    const char* plain;
    const char* shifted;  // ' ' where SHIFT types no other symbol here
  } rows[] = {
      {0x01, "1234567890-^\\", "!\"#$%&'() =~|"},
      {0x10, "qwertyuiop@[", "QWERTYUIOP`{"},
      {0x1D, "asdfghjkl;:]", "ASDFGHJKL+*}"},
      {0x29, "zxcvbnm,./_", "ZXCVBNM<>? "},
  };
  for (const Row& r : rows) {
    for (int i = 0; r.plain[i]; ++i) {
      // The character is ORed into the empty low byte: 'w' gives 1100h | 77h = 1177h.
      const KeyCode scan = static_cast<KeyCode>((r.first_scan + i) << 8);
      const unsigned char plain = static_cast<unsigned char>(r.plain[i]);
      const unsigned char shifted = static_cast<unsigned char>(r.shifted[i]);
      check({plain, false, nullptr, static_cast<KeyCode>(scan | plain), 0});
      if (shifted != ' ')
        check({shifted, false, nullptr, static_cast<KeyCode>(scan | shifted), SHIFT_KEY_BIT});
    }
  }
}

// CTRL with a letter keeps the letter's scan code and has the control code as low byte: 01h is 'a'
// (1Dh), hence 1D01h. Codes with a key of their own, such as 09h for TAB, are expected without
// CTRL.
TEST(TerminalKeys, ControlCharacters) {
  const Case cases[] = {
      {0x1B, false, nullptr, ESC, 0},
      {0x09, false, nullptr, TAB, 0},
      {0x0D, false, nullptr, RETURN, 0},
      {0x0A, false, nullptr, RETURN, 0},
      {0x7F, false, nullptr, BACKSPACE, 0},
      {0x08, false, nullptr, BACKSPACE, 0},
      {0x01, false, nullptr, 0x1D01, CTRL_KEY_BIT},  // CTRL+A
      {0x11, false, nullptr, 0x1011, CTRL_KEY_BIT},  // CTRL+Q
      {0x1A, false, nullptr, 0x291A, CTRL_KEY_BIT},  // CTRL+Z
      {0x00, false, nullptr, 0x1A00, CTRL_KEY_BIT},  // CTRL+@
      {0x1D, false, nullptr, 0x281D, CTRL_KEY_BIT},  // CTRL+]
  };
  for (const Case& c : cases) check(c);
}

// KEY_F(13) to KEY_F(22) stand for shifted keys: 13 - 12 = 1, so SHIFT+F1. The digit ending a name
// such as kRIT6 is one more than the sum of its modifiers (SHIFT 1, ALT 2, CTRL 4): 6 - 1 = 5 is
// SHIFT with CTRL. Those rows have values above KEY_MAX, so the name has to identify the key.
TEST(TerminalKeys, NamedKeys) {
  const Case cases[] = {
      {KEY_F(1), true, "KEY_F(1)", 0x6200, 0},
      {KEY_F(2), true, "KEY_F(2)", 0x6300, 0},
      {KEY_F(10), true, "KEY_F(10)", 0x6B00, 0},
      {KEY_F(11), true, "KEY_F(11)", HELP, 0},
      {KEY_F(13), true, "KEY_F(13)", 0x8200, SHIFT_KEY_BIT},  // SHIFT+F1
      {KEY_F(15), true, "KEY_F(15)", 0x8400, SHIFT_KEY_BIT},
      {KEY_F(22), true, "KEY_F(22)", 0x8B00, SHIFT_KEY_BIT},
      {KEY_NPAGE, true, "KEY_NPAGE", ROLL_UP, 0},
      {KEY_PPAGE, true, "KEY_PPAGE", ROLL_DOWN, 0},
      {KEY_IC, true, "KEY_IC", INS, 0},
      {KEY_DC, true, "KEY_DC", DEL, 0},
      {KEY_UP, true, "KEY_UP", UP, 0},
      {KEY_LEFT, true, "KEY_LEFT", LEFT, 0},
      {KEY_RIGHT, true, "KEY_RIGHT", RIGHT, 0},
      {KEY_DOWN, true, "KEY_DOWN", DOWN, 0},
      {KEY_HOME, true, "KEY_HOME", HOME, 0},
      {KEY_END, true, "KEY_END", HELP, 0},
      {KEY_SR, true, "KEY_SR", UP, SHIFT_KEY_BIT},
      {KEY_SF, true, "KEY_SF", DOWN, SHIFT_KEY_BIT},
      {KEY_SLEFT, true, "KEY_SLEFT", LEFT, SHIFT_KEY_BIT},
      {KEY_SNEXT, true, "KEY_SNEXT", ROLL_UP, SHIFT_KEY_BIT},
      {KEY_BACKSPACE, true, "KEY_BACKSPACE", BACKSPACE, 0},
      {KEY_ENTER, true, "KEY_ENTER", RETURN, 0},
      {KEY_BTAB, true, "KEY_BTAB", TAB, SHIFT_KEY_BIT},
      // Keys with modifiers, named by the terminal description.
      {KEY_MAX + 10, true, "kUP5", UP, CTRL_KEY_BIT},
      {KEY_MAX + 11, true, "kDN2", DOWN, SHIFT_KEY_BIT},
      {KEY_MAX + 12, true, "kRIT6", RIGHT, SHIFT_KEY_BIT | CTRL_KEY_BIT},
      {KEY_MAX + 13, true, "kLFT3", LEFT, ALT_KEY_BIT},  // ALT alone: dropped by the keyboard
      {KEY_MAX + 14, true, "kNXT5", ROLL_UP, CTRL_KEY_BIT},
      {KEY_MAX + 15, true, "kEND2", HELP, SHIFT_KEY_BIT},
      {KEY_MAX + 16, true, "kDC5", DEL, CTRL_KEY_BIT},
  };
  for (const Case& c : cases) check(c);
}

TEST(TerminalKeys, InputThatIsNoKey) {
  const Case cases[] = {
      {KEY_RESIZE, true, "KEY_RESIZE", 0, 0}, {KEY_MOUSE, true, "KEY_MOUSE", 0, 0},
      {KEY_MAX + 20, true, "kUP", 0, 0},      {KEY_MAX + 21, true, "kUP9", 0, 0},
      {KEY_MAX + 22, true, nullptr, 0, 0},    {0x3042, false, nullptr, 0, 0},  // あ
      {0xFF71, false, nullptr, 0, 0},         {-1, false, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    KeyEvent k{};
    // Only the return value is checked; what a refusal leaves in `k` is not pinned down here.
    EXPECT_FALSE(translate_terminal_key(c.value, c.is_key_code, c.name, &k)) << c.value;
  }
}

}  // namespace
