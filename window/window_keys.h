// The window's keys as KeyCode values with the PC-9801 scan codes, the same as the
// terminal's (console/terminal_keys.h): the characters typed go through the terminal's
// character table, the keys that type none (cursor, paging, function keys, ESC, RETURN,
// TAB, BS, CTRL with a letter) through the table here. The shift state is the one the
// keyboard reports: SHIFT for a shifted key, CTRL for a control character.
#pragma once

#include <cstdint>

#include "console/screen_backend.h"

// A key press, as SDL reports it: the key symbol (SDL_Keycode) and the modifier state
// (SDL_Keymod). False for a key that types a character (it arrives as text) or that no
// key code stands for.
bool translate_window_key(int32_t symbol, uint16_t modifiers, KeyEvent* out);
// A character typed (UTF-8 text of one text-input event may hold several, an input
// method's Japanese among them): appends the keys of its ASCII characters and, for every
// other character, key_codes::TEXT with it (which only a prompt takes).
void translate_window_text(const char* utf8, std::vector<KeyEvent>& keys);
