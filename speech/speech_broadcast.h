// The broadcast channel (TANLOG_SPEECH_BROADCAST=PATH): every text that passes the level
// filter is appended to PATH as "LLLL<TAB>text", the level as four hex digits and the text
// in UTF-8, one line per text. A FIFO without a reader is skipped without blocking; no
// failure here is reported or stops the program.
#pragma once

#include <string>
#include <string_view>

#include "speech/speech.h"

// Appends one broadcast line for `sjis` to `path`; false when the line was not written.
bool broadcast_line(const std::string& path, std::string_view sjis, SpeechLevel level);
