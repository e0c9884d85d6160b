// TNL_SPEAK_KEYS: a key that does nothing where it is pressed says its name, so that a
// listener knows the key arrived and had no use there; a key that only begins a sequence
// (V before Z) says what follows instead. Without the setting both keep quiet. While a
// message is read aloud, a key the reading does not take moves it on to the next line
// (that is what it does there) and is not named.
#pragma once

#include <string>

#include "console/key_codes.h"

// Speaks the key's name (screenkit/spoken_words.h) when TNL_SPEAK_KEYS is on; true when
// something was spoken, so that the screen keeps quiet what it would have repeated.
bool speak_unused_key(KeyCode key);
// Speaks the hint (Shift-JIS) when TNL_SPEAK_KEYS is on; true when it was spoken.
bool speak_key_hint(const std::string& hint);
