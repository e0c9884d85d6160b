// What the stock voice (espeak-ng -v ja, Debian's Japanese voice that reads no kanji)
// makes of texts, for the tests that check what a listener hears: its phonemes, and
// whether they stay Japanese.
#pragma once

#include <string>
#include <vector>

// True when espeak-ng can be run.
bool stock_voice_available();

// The phonemes of one text (espeak-ng -v ja -x -q TEXT).
std::string stock_voice_phonemes(const std::string& text);

// True when the voice says them in Japanese throughout: no "Chinese letter" (a kanji it
// cannot read), no "Japanese letter" (a kana it cannot place), no switch to English.
bool heard_in_japanese(const std::string& phonemes);

// Each text the voice does not say in Japanese, a line each with its phonemes; "" when it
// says them all in Japanese. One run of the voice hears them all; only when it is not all
// Japanese is each text heard alone, to name those at fault.
std::string not_heard_in_japanese(const std::vector<std::string>& texts);
