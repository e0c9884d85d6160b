// Opening a libspeechd connection the way the viewer wants it, and the settings sent on it.
// Every call here may wait on the server: only a link's own thread makes them
// (speech/spd_link.h).
#pragma once

#include <libspeechd.h>

#include <string>

#include "speech/speech.h"  // SpeechVoice, SpeechPriority

// False when no connection can open: libspeechd cannot be loaded (speech/spd_library.h;
// this is where it is loaded), or the address is a socket on which no server accepts
// a connection and no server can be started (SPEECHD_CMD, else
// /usr/bin/speech-dispatcher, is missing). Found without asking libspeechd, which keeps
// a few bytes of each failed attempt; inet addresses are left to libspeechd.
bool spd_server_may_answer(std::string* error);

// Opens a connection to the default address (a server that is not running is started
// as libspeechd would start one, by SPEECHD_CMD or /usr/bin/speech-dispatcher with
// --spawn, its output on /dev/null; the viewer's own descriptors are never touched), asks for the
// end and cancel notifications, given to `on_finished` (*notified tells whether the server took
// them), and sets `voice`. Null with `error` set when no connection opens.
SPDConnection* open_spd_connection(const SpeechVoice& voice, SPDCallback on_finished,
                                   bool* notified, std::string* error);

// The voice as the server takes it: the output module first (voices belong to it), then
// the language, the voice by name, rate, pitch and volume. A refused value changes nothing.
void apply_spd_voice(SPDConnection* conn, const SpeechVoice& voice);

SPDPriority spd_priority(SpeechPriority priority);

// The output module that speaks on the connection: the voice's own when it names one, else
// the one the server uses for it; "" when the server does not tell.
std::string spd_output_module(SPDConnection* conn, const SpeechVoice& voice);
