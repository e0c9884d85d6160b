// Terminal keys to KeyCode values with the PC-9801 scan codes, and the shift state the
// keyboard would report with them (SHIFT for an upper-case letter, a shifted symbol or a
// shifted function or cursor key; CTRL for a control character; ALT_KEY_BIT for a key
// typed with Alt, which the keyboard drops: the screens have no Alt keys).
//
// key_of_character() is the character table every backend shares; translate_terminal_key()
// also takes the key codes of ncurses, which name the keys of a terminal description. The
// bytes a terminal sends are decoded by console/key_sequences.h.
#pragma once

#include "console/screen_backend.h"

// The key that types ASCII or control character `ch` (00h-7Fh); false for any other.
bool key_of_character(unsigned ch, KeyEvent* out);

// Translates one result of ncurses' get_wch. With `is_key_code` (KEY_CODE_YES) `value`
// is an ncurses key code and `name` its keyname() (it names the keys with modifiers,
// "kUP5" and the like; may be null); otherwise `value` is the character typed. False
// for input that is no key here (a resize, the mouse, a character no key types).
bool translate_terminal_key(int value, bool is_key_code, const char* name, KeyEvent* out);
