// libspeechd, loaded when a speech-dispatcher connection is first wanted rather than when
// the program starts, so that batch mode and a viewer without speech never map it (nor
// the libraries behind it). The functions the driver calls are looked up by name in
// libspeechd.so.2, the library's stable name; the types and constants come from its
// header as usual.
#pragma once

#include <libspeechd.h>

#include <string>

struct SpdLibrary {
  decltype(&::spd_get_default_address) get_default_address;
  decltype(&::SPDConnectionAddress__free) free_address;
  decltype(&::spd_open2) open2;
  decltype(&::spd_close) close;
  decltype(&::spd_get_client_id) get_client_id;
  decltype(&::spd_set_notification_on) set_notification_on;
  decltype(&::spd_set_output_module) set_output_module;
  decltype(&::spd_get_output_module) get_output_module;
  decltype(&::spd_set_language) set_language;
  decltype(&::spd_set_synthesis_voice) set_synthesis_voice;
  decltype(&::spd_set_voice_rate) set_voice_rate;
  decltype(&::spd_set_voice_pitch) set_voice_pitch;
  decltype(&::spd_set_volume) set_volume;
  decltype(&::spd_say) say;
  decltype(&::spd_char) speak_char;
  decltype(&::spd_cancel) cancel;
};

// Loads the library on the first call (from any thread; once) and keeps it for the life
// of the program: its reader threads may outlive any connection. Null, with a one-line
// message in `error` when given, when it cannot be loaded or lacks a function.
const SpdLibrary* load_spd_library(std::string* error);

// The loaded library; only after load_spd_library has returned it.
const SpdLibrary& spd_library();
