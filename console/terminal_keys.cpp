/*
 * Turns a key as curses delivers it into a key code and shift state. translate_terminal_key
 * separates function-key codes from characters: codes are matched against the curses constants and
 * then against the terminal's capability names, while characters go through the keyboard layout in
 * char_key. A terminal does not send the modifier keys themselves, so their state is worked out
 * from the character or code received. No state is kept between calls, and `out` is written only
 * when the result is true.
 */
#include "console/terminal_keys.h"

#define NCURSES_NOMACROS
#include <curses.h>

#include <cstring>

namespace {

using namespace key_codes;

KeyEvent key(KeyCode code, ShiftState shift = 0) { return KeyEvent{code, shift}; }

// Scan code of each printable ASCII character on the keyboard, 20h-7Eh, and whether the
// character is typed with SHIFT.
struct CharKey {
  uint8_t scan;
  bool shift;
};

// Has an entry for each character from 20h to 7Eh. The callers pass nothing else, so the zero scan
// code at the end is only a fallback.
CharKey char_key(unsigned ch) {
  if (ch >= 'a' && ch <= 'z') {
    static constexpr uint8_t LETTERS[26] = {
        0x1D, 0x2D, 0x2B, 0x1F, 0x12, 0x20, 0x21, 0x22, 0x17, 0x23, 0x24, 0x25, 0x2F,  // a-m
        0x2E, 0x18, 0x19, 0x10, 0x13, 0x1E, 0x14, 0x16, 0x2C, 0x11, 0x2A, 0x15, 0x29,  // n-z
    };
    return {LETTERS[ch - 'a'], false};
  }
  // A capital is on the same key as its small letter: 'A' looks up 'a', gets 1Dh and adds SHIFT.
  // The recursion goes one level deep.
  if (ch >= 'A' && ch <= 'Z') return {char_key(ch - 'A' + 'a').scan, true};
  // The digits 1 to 9 have their own value as scan code; 0 follows 9 on the keyboard and so has
  // 0Ah below.
  if (ch >= '1' && ch <= '9') return {static_cast<uint8_t>(ch - '0'), false};
  switch (ch) {
    case '0': return {0x0A, false};
    case '!': return {0x01, true};
    case '"': return {0x02, true};
    case '#': return {0x03, true};
    case '$': return {0x04, true};
    case '%': return {0x05, true};
    case '&': return {0x06, true};
    case '\'': return {0x07, true};
    case '(': return {0x08, true};
    case ')': return {0x09, true};
    case '-': return {0x0B, false};
    case '=': return {0x0B, true};
    case '^': return {0x0C, false};
    case '~': return {0x0C, true};
    case '\\': return {0x0D, false};
    case '|': return {0x0D, true};
    case '@': return {0x1A, false};
    case '`': return {0x1A, true};
    case '[': return {0x1B, false};
    case '{': return {0x1B, true};
    case ';': return {0x26, false};
    case '+': return {0x26, true};
    case ':': return {0x27, false};
    case '*': return {0x27, true};
    case ']': return {0x28, false};
    case '}': return {0x28, true};
    case ',': return {0x30, false};
    case '<': return {0x30, true};
    case '.': return {0x31, false};
    case '>': return {0x31, true};
    case '/': return {0x32, false};
    case '?': return {0x32, true};
    // Unlike the other punctuation pairs here, this key has one entry only, and it counts as typed
    // without SHIFT.
    case '_': return {0x33, false};
    case ' ': return {0x34, false};
  }
  return {0, false};
}

}  // namespace

bool key_of_character(unsigned ch, KeyEvent* out) {
  // These cases must come before the CTRL+letter range: 08h, 09h, 0Ah and 0Dh are also CTRL+H, I,
  // J and M. The terminal sends the same byte for both, and the named key wins.
  switch (ch) {
    case 0x1B: *out = key(ESC); return true;
    case 0x09: *out = key(TAB); return true;
    case 0x0D:
    case 0x0A: *out = key(RETURN); return true;
    case 0x08:
    case 0x7F: *out = key(BACKSPACE); return true;
    case 0x00: *out = key(0x1A00, CTRL_KEY_BIT); return true;  // CTRL+@
    case 0x1C: *out = key(0x0D1C, CTRL_KEY_BIT); return true;  // CTRL+\ .
    case 0x1D: *out = key(0x281D, CTRL_KEY_BIT); return true;  // CTRL+]
    case 0x1E: *out = key(0x0C1E, CTRL_KEY_BIT); return true;  // CTRL+^
    case 0x1F: *out = key(0x331F, CTRL_KEY_BIT); return true;  // CTRL+_
  }
  if (ch >= 0x01 && ch <= 0x1A) {  // CTRL+A to CTRL+Z
    // 01h stands for 'a', 02h for 'b' and so on. CTRL+C arrives as 03h, finds the scan code 2Bh of
    // 'c' and becomes 2B03h.
    uint8_t scan = char_key(ch - 1 + 'a').scan;
    *out = key(static_cast<KeyCode>(unsigned{scan} << 8 | ch), CTRL_KEY_BIT);
    return true;
  }
  if (ch < 0x20 || ch > 0x7E) return false;
  // SHIFT is inferred from the character: 'A' becomes 1D41h with the SHIFT bit, 'a' becomes 1D61h
  // without it.
  CharKey k = char_key(ch);
  *out = key(static_cast<KeyCode>(unsigned{k.scan} << 8 | ch), k.shift ? SHIFT_KEY_BIT : 0);
  return true;
}

namespace {

// Keys with modifiers that the terminal description names ("kUP5": up with CTRL). The
// digit is 1 + the modifier bits: 1 SHIFT, 2 ALT, 4 CTRL.
bool translate_named(const char* name, KeyEvent* out) {
  static constexpr struct {
    const char* stem;
    KeyCode code;
  } STEMS[] = {{"kUP", UP},    {"kDN", DOWN},  {"kLFT", LEFT},    {"kRIT", RIGHT},
               {"kHOM", HOME}, {"kEND", HELP}, {"kNXT", ROLL_UP}, {"kPRV", ROLL_DOWN},
               {"kIC", INS},   {"kDC", DEL}};
  for (const auto& s : STEMS) {
    size_t n = std::strlen(s.stem);
    // No stem is the beginning of another, so the first match is the only one and a bad ending
    // after it can be refused at once.
    if (std::strncmp(name, s.stem, n) != 0) continue;
    const char* digit = name + n;
    // Exactly one digit from 2 to 8 may follow. A bare "kUP" fails on its terminator, before the
    // character after it is read.
    if (digit[0] < '2' || digit[0] > '8' || digit[1] != '\0') return false;
    // "kUP6" gives 5, which is SHIFT (1) plus CTRL (4).
    int mods = digit[0] - '1';
    ShiftState shift = 0;
    if (mods & 1) shift |= SHIFT_KEY_BIT;
    if (mods & 2) shift |= ALT_KEY_BIT;
    if (mods & 4) shift |= CTRL_KEY_BIT;
    *out = key(s.code, shift);
    return true;
  }
  return false;
}

// Tries the fixed curses constants first. Keys with other modifiers have no constant, as curses
// numbers them at run time, so only their name can identify them.
bool translate_code(int code, const char* name, KeyEvent* out) {
  if (code >= KEY_F(1) && code <= KEY_F(10)) {
    *out = key(function(code - KEY_F0));
    return true;
  }
  // Terminals report SHIFT with F1-F12 as F13-F24.
  if (code >= KEY_F(13) && code <= KEY_F(22)) {
    *out = key(shift_function(code - KEY_F(12)), SHIFT_KEY_BIT);
    return true;
  }
  switch (code) {
    // F11 and End both act as HELP, and F23 is F11 with SHIFT. F12 has no case and ends up as
    // unknown.
    case KEY_F(11): *out = key(HELP); return true;
    case KEY_F(23): *out = key(HELP, SHIFT_KEY_BIT); return true;
    case KEY_UP: *out = key(UP); return true;
    case KEY_DOWN: *out = key(DOWN); return true;
    case KEY_LEFT: *out = key(LEFT); return true;
    case KEY_RIGHT: *out = key(RIGHT); return true;
    // KEY_SR and KEY_SF are the curses codes for scrolling back and forward, under which terminals
    // describe the shifted Up and Down keys.
    case KEY_SR: *out = key(UP, SHIFT_KEY_BIT); return true;
    case KEY_SF: *out = key(DOWN, SHIFT_KEY_BIT); return true;
    case KEY_SLEFT: *out = key(LEFT, SHIFT_KEY_BIT); return true;
    case KEY_SRIGHT: *out = key(RIGHT, SHIFT_KEY_BIT); return true;
    case KEY_NPAGE:
    // KEY_A1, KEY_A3, KEY_C1 and KEY_C3 are the corners of the numeric keypad, where Home, Page
    // Up, End and Page Down are.
    case KEY_C3: *out = key(ROLL_UP); return true;
    case KEY_PPAGE:
    case KEY_A3: *out = key(ROLL_DOWN); return true;
    case KEY_SNEXT: *out = key(ROLL_UP, SHIFT_KEY_BIT); return true;
    case KEY_SPREVIOUS: *out = key(ROLL_DOWN, SHIFT_KEY_BIT); return true;
    case KEY_IC: *out = key(INS); return true;
    case KEY_SIC: *out = key(INS, SHIFT_KEY_BIT); return true;
    case KEY_DC: *out = key(DEL); return true;
    case KEY_SDC: *out = key(DEL, SHIFT_KEY_BIT); return true;
    case KEY_HOME:
    case KEY_A1:
    case KEY_FIND: *out = key(HOME); return true;
    case KEY_SHOME: *out = key(HOME, SHIFT_KEY_BIT); return true;
    case KEY_END:
    case KEY_C1:
    // Some terminals describe Home and End as Find and Select.
    case KEY_SELECT: *out = key(HELP); return true;
    case KEY_SEND: *out = key(HELP, SHIFT_KEY_BIT); return true;
    case KEY_BACKSPACE: *out = key(BACKSPACE); return true;
    case KEY_ENTER: *out = key(RETURN); return true;
    case KEY_BTAB: *out = key(TAB, SHIFT_KEY_BIT); return true;
  }
  // A null name leaves an unlisted code untranslated.
  return name && translate_named(name, out);
}

}  // namespace

bool translate_terminal_key(int value, bool is_key_code, const char* name, KeyEvent* out) {
  // The flag is needed because the numbers overlap: 259 is KEY_UP as a key code but a letter as a
  // character.
  if (is_key_code) return translate_code(value, name, out);
  // Stops negative values such as ERR before the cast would turn them into large positive ones.
  if (value < 0) return false;
  return key_of_character(static_cast<unsigned>(value), out);
}
