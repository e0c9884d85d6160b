// Key codes as the keyboard delivers them: the key's scan code in the high byte and the
// character it types in the low byte (0 for keys that type none). No key has code 0.
//
// The names here live in namespace key_codes so that code which includes <curses.h>
// (whose KEY_ macros take the plain names) can use them; everything else includes
// console/keyboard.h and uses the KEY_ names.
#pragma once

#include <cstdint>

using KeyCode = uint16_t;
using ShiftState = uint8_t;

constexpr ShiftState SHIFT_KEY_BIT = 0x01;
constexpr ShiftState CTRL_KEY_BIT = 0x10;
// GRPH, the PC-9801's Alt: set for a key typed with Alt. The keyboard drops such keys.
constexpr ShiftState ALT_KEY_BIT = 0x08;

namespace key_codes {
constexpr KeyCode ESC = 0x001B;
constexpr KeyCode BACKSPACE = 0x0E08;
constexpr KeyCode TAB = 0x0F09;
constexpr KeyCode RETURN = 0x1C0D;
constexpr KeyCode SPACE = 0x3420;
constexpr KeyCode ROLL_UP = 0x3600;    // PageDown on a PC keyboard
constexpr KeyCode ROLL_DOWN = 0x3700;  // PageUp
constexpr KeyCode INS = 0x3800;
constexpr KeyCode DEL = 0x3900;
constexpr KeyCode UP = 0x3A00;
constexpr KeyCode LEFT = 0x3B00;
constexpr KeyCode RIGHT = 0x3C00;
constexpr KeyCode DOWN = 0x3D00;
constexpr KeyCode HOME = 0x3E00;  // HOME/CLR
constexpr KeyCode HELP = 0x3F00;  // End and F11
constexpr KeyCode F1 = 0x6200;    // F1-F10: 6200h-6B00h
constexpr KeyCode F10 = 0x6B00;
constexpr KeyCode SHIFT_F1 = 0x8200;  // SHIFT+F1-F10: 8200h-8B00h
constexpr KeyCode SHIFT_F10 = 0x8B00;
// A character typed that no key of the keyboard types (Japanese from an input method, a
// letter with an accent): KeyEvent::text holds it. The keyboard passes it on only while
// text input is on (console/keyboard.h).
constexpr KeyCode TEXT = 0xFE00;

// F1 to F10 (n = 1..10), plain and with SHIFT.
constexpr KeyCode function(int n) { return static_cast<KeyCode>(F1 + (n - 1) * 0x100); }
constexpr KeyCode shift_function(int n) { return static_cast<KeyCode>(SHIFT_F1 + (n - 1) * 0x100); }
}  // namespace key_codes
