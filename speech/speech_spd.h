// The speech-dispatcher driver: texts go to the speech-dispatcher server through
// libspeechd, converted to UTF-8, in Japanese. The server tells through its END and
// CANCEL notifications when a text has been spoken, which is what wait_spoken() waits
// for. The voice (speech/speech.h) is set when the connection opens and whenever it
// changes; a value the server refuses is left as the server has it. The server's address is libspeechd's default (SPEECHD_ADDRESS, else the user's
// socket); a server that is not running is started the way libspeechd starts it.
// Nothing is ever printed while the connection opens. The connection is closed when the
// driver is destroyed.
#pragma once

#include <memory>
#include <string>

#include "speech/speech_driver.h"

// Null when no connection opens; `error` (may be null) then tells why.
std::unique_ptr<SpeechDriver> open_speech_spd(const SpeechVoice& voice, std::string* error);
