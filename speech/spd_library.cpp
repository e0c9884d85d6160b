/*
 * Binds libspeechd's functions by name into one shared table, read by two accessors: one hands a
 * failed load back to its caller, the other ends the program on it.
 */
#include "speech/spd_library.h"

#include <cstdlib>

#include "text/shared_library.h"

namespace {

// The chain stops at the first name not found, leaving the later pointers unfilled, so a single
// missing function makes the whole result false.
bool find_all(SharedLibrary& l, SpdLibrary& t) {
  return l.find(t.get_default_address, "spd_get_default_address") &&
         l.find(t.free_address, "SPDConnectionAddress__free") && l.find(t.open2, "spd_open2") &&
         l.find(t.close, "spd_close") && l.find(t.get_client_id, "spd_get_client_id") &&
         l.find(t.set_notification_on, "spd_set_notification_on") &&
         l.find(t.set_output_module, "spd_set_output_module") &&
         l.find(t.get_output_module, "spd_get_output_module") &&
         l.find(t.set_language, "spd_set_language") &&
         l.find(t.set_synthesis_voice, "spd_set_synthesis_voice") &&
         l.find(t.set_voice_rate, "spd_set_voice_rate") &&
         l.find(t.set_voice_pitch, "spd_set_voice_pitch") &&
         l.find(t.set_volume, "spd_set_volume") && l.find(t.say, "spd_say") &&
         l.find(t.speak_char, "spd_char") && l.find(t.cancel, "spd_cancel");
}

const LibraryTable<SpdLibrary>& loaded() {
  // Built on the first call; threads arriving meanwhile wait for that one construction.
  static const LibraryTable<SpdLibrary> table("libspeechd.so.2", find_all);
  return table;
}

}  // namespace

const SpdLibrary* load_spd_library(std::string* error) { return loaded().get(error); }

const SpdLibrary& spd_library() {
  // No message is asked for, since a null table aborts instead of being dereferenced.
  const SpdLibrary* table = loaded().get(nullptr);
  if (!table) std::abort();  // a connection exists only once the library has loaded
  return *table;
}
