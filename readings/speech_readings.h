// The reading stage: what a text becomes just before it reaches a voice that reads only
// kana (Debian's stock espeak-ng, which says every kanji as the English words "Chinese
// letter"). A text goes through spoken_form() (numbers, dates, times and symbols in words,
// half-width kana full-width) and then through the kana reader (its kanji read in
// context); a character of the character mode is described (readings/char_description.h).
//
// MeCab and the word lists are loaded by the first call that needs them, never before
// (kanjidic by the first kanji of the character mode, or the first kanji of a text that
// MeCab cannot read):
// the speech thread makes these calls, so that the key loop never waits for a load and a
// batch run never maps the library. Every function here may be called from any thread;
// one lock guards the loaded readers, so texts are read one at a time.
#pragma once

#include <string>
#include <string_view>

// Where readings apply, as TNL_SPEECH_READINGS says: AUTO for the output modules known to
// read no kanji, KANA always, OFF never (a voice that reads kanji itself).
enum class ReadingsMode { AUTO, KANA, OFF };

// "auto", "kana" or "off" (without case); anything else is AUTO.
ReadingsMode readings_mode_from(std::string_view word);

// True when texts for the output module `module` ("" : the server's default, when it
// cannot be told) are to be read: always for KANA, never for OFF, and for AUTO when the
// module is one of the short list of voices known not to read kanji (espeak-ng, espeak).
bool readings_apply(ReadingsMode mode, std::string_view module);

// The longest text the stage reads (bytes of UTF-8); the rest of a longer text is dropped,
// as no voice would get to it before the next key.
constexpr size_t READINGS_MAX_INPUT = 8192;
// The longest text the stage gives, in bytes: a reading never grows past it.
constexpr size_t READINGS_MAX_OUTPUT = 16 * READINGS_MAX_INPUT;

// A text as the voice is to hear it: valid UTF-8, at most a bounded multiple of the
// input's length. Without MeCab or its dictionary, the text with only spoken_form()'s
// changes (the caller learns of the missing parts from readings_missing()).
std::string reading_of_text(std::string_view utf8);

// One character of the character mode (UTF-8, one code point) as the voice is to hear it:
// described when `detail`, else plainly (readings/char_description.h).
std::string reading_of_char(std::string_view utf8, bool detail);

// Loads MeCab and its dictionary now, if no call has yet: for a speech thread that has just
// connected, so that the first text is not the one that waits for the load.
void prepare_readings();

// True, once, after a call found MeCab, its dictionary or kanjidic missing; `why` (may be
// null) tells what. Later calls give false: the notice is given once a run.
bool readings_missing(std::string* why);

// The kana notice of a missing dictionary, which every voice can say.
constexpr const char* READINGS_MISSING_NOTICE = "よみの じしょが ありません";
