// The keyboard: keys one at a time from a first-in-first-out buffer, as KeyCode values
// (scan code in the high byte, character in the low byte; see console/key_codes.h).
// Screens test letter keys by the scan code (high byte) and special keys by the whole
// code. Keys come from the installed backend (console/screen_backend.h); with none
// installed no key ever waits and wait_key returns KEY_ESC. A key typed with Alt
// (ALT_KEY_BIT) is dropped as it arrives: the screens have none. Once the backend reports
// that the user asked to end (ScreenBackend::end_requested: the window was closed), every
// look finds Q then ESC, and a flush keeps them, so that every screen ends.
//
// While text input is on (a prompt is open), a character that no key types arrives as
// KEY_TEXT, and read_key_text gives the character of any key read; otherwise such
// characters are dropped as they arrive, so the screens see only their keys.
//
// Reading the keyboard is also when the screen is presented: poll_key presents at most
// about 30 times a second, wait_key and key_waiting present before they wait.
#pragma once

#include "console/key_codes.h"

constexpr KeyCode KEY_ESC = key_codes::ESC;
constexpr KeyCode KEY_BACKSPACE = key_codes::BACKSPACE;
constexpr KeyCode KEY_TAB = key_codes::TAB;
constexpr KeyCode KEY_RETURN = key_codes::RETURN;
constexpr KeyCode KEY_SPACE = key_codes::SPACE;
constexpr KeyCode KEY_ROLL_UP = key_codes::ROLL_UP;
constexpr KeyCode KEY_ROLL_DOWN = key_codes::ROLL_DOWN;
constexpr KeyCode KEY_INS = key_codes::INS;
constexpr KeyCode KEY_DEL = key_codes::DEL;
constexpr KeyCode KEY_UP = key_codes::UP;
constexpr KeyCode KEY_LEFT = key_codes::LEFT;
constexpr KeyCode KEY_RIGHT = key_codes::RIGHT;
constexpr KeyCode KEY_DOWN = key_codes::DOWN;
constexpr KeyCode KEY_HOME = key_codes::HOME;
constexpr KeyCode KEY_HELP = key_codes::HELP;
constexpr KeyCode KEY_TEXT = key_codes::TEXT;
constexpr KeyCode KEY_SLASH = 0x322F;  // "/" (SHIFT gives "?", 323Fh)
constexpr KeyCode KEY_F1 = 0x6200;
constexpr KeyCode KEY_F2 = 0x6300;
constexpr KeyCode KEY_F3 = 0x6400;
constexpr KeyCode KEY_F4 = 0x6500;
constexpr KeyCode KEY_F5 = 0x6600;
constexpr KeyCode KEY_F6 = 0x6700;
constexpr KeyCode KEY_F7 = 0x6800;
constexpr KeyCode KEY_F8 = 0x6900;
constexpr KeyCode KEY_F9 = 0x6A00;
constexpr KeyCode KEY_F10 = 0x6B00;
constexpr KeyCode KEY_SHIFT_F1 = 0x8200;
constexpr KeyCode KEY_SHIFT_F10 = 0x8B00;

// Scan codes (high byte) of the letter keys.
constexpr int SCAN_Q = 0x10, SCAN_W = 0x11, SCAN_E = 0x12, SCAN_R = 0x13, SCAN_T = 0x14,
              SCAN_Y = 0x15, SCAN_U = 0x16, SCAN_I = 0x17, SCAN_O = 0x18, SCAN_P = 0x19,
              SCAN_A = 0x1D, SCAN_S = 0x1E, SCAN_D = 0x1F, SCAN_F = 0x20, SCAN_G = 0x21,
              SCAN_H = 0x22, SCAN_J = 0x23, SCAN_K = 0x24, SCAN_L = 0x25, SCAN_Z = 0x29,
              SCAN_X = 0x2A, SCAN_C = 0x2B, SCAN_V = 0x2C, SCAN_B = 0x2D, SCAN_N = 0x2E,
              SCAN_M = 0x2F;
constexpr int scan_code(KeyCode key) { return key >> 8; }

// The next key, removed from the buffer, or 0 when none is waiting; never waits. Called
// again within a few milliseconds it answers from what was already read.
KeyCode poll_key();
// Waits until a key is waiting, removes it and returns it.
KeyCode wait_key();
// The shift keys of the key just read: SHIFT_KEY_BIT, CTRL_KEY_BIT.
ShiftState read_shift_state();
// Text input on or off (the backend is told). Off when a backend is installed.
void set_text_input(bool on);
bool text_input_on();
// The character the key just read types, as a Unicode code point: the text of KEY_TEXT,
// the printable ASCII character of any other key (its low byte), 0 for a key that types
// none.
char32_t read_key_text();
// Discards every key waiting in the buffer (keys typed ahead included).
void flush_key_buffer();
// True when a key is waiting (it is not removed); waits at most timeout_ms for one.
bool key_waiting(int timeout_ms);
// The keyboard as at the start: the buffer emptied, the shift state cleared, the next
// look at the backend not held back. install_screen_backend calls it.
void reset_key_buffer();
