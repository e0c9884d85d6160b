// Automatic reading aloud: the one flag that says a message is being read aloud line by
// line, the wait that paces it, and what a key does while it goes on.
//
// g_autoReading is owned here and changed only through set_auto_reading and
// let_auto_reading_run_out. Switching the reading off stops the text being spoken (the
// user has stopped it); letting it run out at the end of the log leaves the last line to
// be heard to its end, and the next key read stops it.
//
// The pacing: while the reading goes on, read_key (screenkit/key_panel.h) waits for the
// line being spoken rather than for a key, watching the keyboard, so that a key ends the
// wait at once and acts on the line that was being spoken. What that key does is a field
// of the reading screen's key table (WhileReading), applied by key_while_reading.
#pragma once

#include <cstdint>

#include "console/key_codes.h"

extern uint8_t g_autoReading;  // a message is being read aloud automatically

// What a key does when it comes while a message is read aloud.
enum class WhileReading : uint8_t {
  IGNORED,     // dropped: the reading goes on with the next line (a function key's field
               // keeps its look)
  ACTS,        // acts as it does otherwise; the reading goes on
  STOPS,       // stops the reading, then acts as it does otherwise
  HALTS,       // comes back as KEY_AUTO_STOP: the screen stops the reading and goes back to
               // the first line, silently
  HALTS_HERE,  // stops the reading where it is, says so ("読み上げ停止"), and comes back
               // as KEY_AUTO_STOP
};

// read_key's result for a key that halts the reading: "stop reading". No key of the
// keyboard has this code.
constexpr KeyCode KEY_AUTO_STOP = 0xFFFF;

// The key that came while reading aloud, as `effect` makes it: the key itself, 0 for a
// key dropped, or KEY_AUTO_STOP.
KeyCode key_while_reading(KeyCode key, WhileReading effect);

// Automatic reading on or off; switching it off stops the text being spoken.
void set_auto_reading(bool on);
// Automatic reading off because the log has no further message: the line being spoken is
// heard to its end, until the next key.
void let_auto_reading_run_out();

// For read_key: waits for a key, keeping the clock current and following the speech server
// on every look at the keyboard. While `reading`, it waits for the line being spoken
// instead: 0 once it has been spoken, else the key that cut the wait short. A server that
// goes away ends the reading: `reading` is then cleared and the wait goes on for a key.
KeyCode wait_for_key_or_line(bool& reading);
// For read_key: a key has come. A last line left to run out is stopped now.
void auto_reading_key_came();

// No automatic reading, nothing left running out (start-up, tests).
void reset_auto_reading();
