// Terminal keys to KeyCode values with the PC-9801 scan codes, and the shift state the
// keyboard would report with them (SHIFT for an upper-case letter, a shifted symbol or a
// shifted function or cursor key; CTRL for a control character).
#pragma once

#include "console/screen_backend.h"

// Translates one result of ncurses' get_wch. With `is_key_code` (KEY_CODE_YES) `value`
// is an ncurses key code and `name` its keyname() (it names the keys with modifiers,
// "kUP5" and the like; may be null); otherwise `value` is the character typed. False
// for input that is no key here (a resize, the mouse, a character no key types).
bool translate_terminal_key(int value, bool is_key_code, const char* name, KeyEvent* out);
