// The speech-dispatcher driver: texts go to the speech-dispatcher server through
// libspeechd, converted to UTF-8, in Japanese, at the priority asked for (message by
// default). The key loop never waits on the server: a thread of the driver's own talks to
// it (speech/spd_link.h), so every call here returns at once whatever the server does.
//
// The server tells through its END and CANCEL notifications when a text has been spoken,
// which is what wait_spoken() waits for, for as long as it takes; only while the server
// has never reported an end does a text count as spoken after a generous time that grows
// with its length. The voice (speech/speech.h) is set when a connection opens and
// whenever it changes; a value the server refuses is left as the server has it.
//
// The server's address is libspeechd's default (SPEECHD_ADDRESS, else the user's socket);
// a server that is not running is started the way libspeechd starts it. A server that
// goes away, or that did not answer at the start, is tried again on the next text handed
// over; take_event() reports each change (ABSENT once at the start, then LOST and BACK).
// Nothing is ever printed while a connection opens. The connection is closed when the
// driver is destroyed, after a cancel of what it still holds of ours.
#pragma once

#include <memory>
#include <string>

#include "speech/speech_driver.h"

// The driver, connected when the server answered within the start-up wait; else it goes
// on trying (and take_event() reports ABSENT when it failed). `error` (may be null) tells
// why it is not connected.
std::unique_ptr<SpeechDriver> open_speech_spd(const SpeechVoice& voice, std::string* error);

// Writes a cancel of what the viewer queued on the server straight to the connection in
// use: async-signal-safe, waits at most a few hundred milliseconds, does nothing the
// second time or without a connection.
void cancel_speech_at_exit();
