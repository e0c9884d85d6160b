/*
 * Turns SDL key presses and typed text into KeyEvent values. A press is tried against the function
 * keys, a few fixed keys, two tables and the CTRL combinations in turn; one that matches none
 * returns false. Text is decoded separately and skips control characters, so that a key handled as
 * a press is not entered twice.
 */
#include "window/window_keys.h"

#include <SDL.h>

#include <string_view>

#include "console/key_sequences.h"
#include "console/terminal_keys.h"

namespace {

using namespace key_codes;

// The SDL masks cover the left and right keys alike; ALT and the locks leave no trace in the
// result.
ShiftState shift_of(uint16_t modifiers) {
  ShiftState s = 0;
  if (modifiers & KMOD_SHIFT) s |= SHIFT_KEY_BIT;
  if (modifiers & KMOD_CTRL) s |= CTRL_KEY_BIT;
  return s;
}

struct SpecialKey {
  int32_t symbol;
  KeyCode code;
};

// Paging keys are named by the way the text moves, so Page Down gives ROLL_UP.
constexpr SpecialKey SPECIAL_KEYS[] = {
    {SDLK_PAGEDOWN, ROLL_UP},
    {SDLK_PAGEUP, ROLL_DOWN},
    {SDLK_INSERT, INS},
    {SDLK_DELETE, DEL},
    {SDLK_UP, UP},
    {SDLK_LEFT, LEFT},
    {SDLK_RIGHT, RIGHT},
    {SDLK_DOWN, DOWN},
    {SDLK_HOME, HOME},
    {SDLK_END, HELP},
    {SDLK_F11, HELP},
    {SDLK_HELP, HELP},
};

// The keypad's cursor keys while NUM LOCK is off.
constexpr SpecialKey KEYPAD_KEYS[] = {
    {SDLK_KP_3, ROLL_UP}, {SDLK_KP_9, ROLL_DOWN}, {SDLK_KP_0, INS},   {SDLK_KP_PERIOD, DEL},
    {SDLK_KP_8, UP},      {SDLK_KP_4, LEFT},      {SDLK_KP_6, RIGHT}, {SDLK_KP_2, DOWN},
    {SDLK_KP_7, HOME},    {SDLK_KP_1, HELP},
};

// A control character through the terminal's table, so both give the same codes.
bool control_key(unsigned ch, KeyEvent* out) {
  return translate_terminal_key(static_cast<int>(ch), false, nullptr, out);
}

}  // namespace

bool translate_window_key(int32_t symbol, uint16_t modifiers, KeyEvent* out) {
  const ShiftState shift = shift_of(modifiers);
  if (symbol >= SDLK_F1 && symbol <= SDLK_F10) {
    // F1 to F10 have consecutive symbols, so n runs from 1 to 10. SHIFT wins when CTRL is held
    // too, and the CTRL bit is then dropped.
    const int n = static_cast<int>(symbol - SDLK_F1) + 1;
    *out = (shift & SHIFT_KEY_BIT)
               ? KeyEvent{shift_function(n), SHIFT_KEY_BIT}
               : KeyEvent{function(n), static_cast<ShiftState>(shift & CTRL_KEY_BIT)};
    return true;
  }
  switch (symbol) {
    case SDLK_ESCAPE: return control_key(0x1B, out);
    case SDLK_RETURN:
    case SDLK_KP_ENTER: *out = KeyEvent{RETURN, shift}; return true;
    case SDLK_TAB: *out = KeyEvent{TAB, shift}; return true;
    case SDLK_BACKSPACE: *out = KeyEvent{BACKSPACE, shift}; return true;
  }
  for (const SpecialKey& k : SPECIAL_KEYS)
    if (k.symbol == symbol) {
      *out = KeyEvent{k.code, shift};
      return true;
    }
  // With NUM LOCK on, these keys fall through to false.
  if (!(modifiers & KMOD_NUM))
    for (const SpecialKey& k : KEYPAD_KEYS)
      if (k.symbol == symbol) {
        *out = KeyEvent{k.code, shift};
        return true;
      }
  // CTRL with a letter or one of @ [ \ ] ^ _ types a control character, and no text.
  if ((modifiers & KMOD_CTRL) && !(modifiers & KMOD_ALT)) {
    // SDL names letter keys by their lower-case symbol, with or without SHIFT: 'c' gives 3.
    if (symbol >= 'a' && symbol <= 'z')
      return control_key(static_cast<unsigned>(symbol - 'a' + 1), out);
    // The low five bits give the control code: '[' is 0x5B and becomes 0x1B, '@' becomes 0.
    if (symbol == '@' || (symbol >= '[' && symbol <= '_'))
      return control_key(static_cast<unsigned>(symbol) & 0x1F, out);
  }
  return false;
}

// The text must be non-null and end with a zero byte; keys already in the vector stay.
void translate_window_text(const char* utf8, std::vector<KeyEvent>& keys) {
  std::string_view rest(utf8);
  while (!rest.empty()) {
    const unsigned char b = static_cast<unsigned char>(rest[0]);
    if (b < 0x20 || b == 0x7F) {  // control characters come as key presses
      rest.remove_prefix(1);
      continue;
    }
    // Printable ASCII through the character table; any other character as text.
    const DecodedKey d = decode_key_bytes(rest, true);
    if (d.has_key) keys.push_back(d.key);
    // At least one byte is dropped even when nothing was decoded, or the loop would never end.
    rest.remove_prefix(d.length == 0 ? 1 : d.length);
  }
}
