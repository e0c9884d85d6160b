/*
 * Gates spoken key names and hints alike on g_speakKeys.
 */
#include "screenkit/unused_key.h"

#include "screenkit/spoken_words.h"
#include "settings/settings.h"
#include "speech/speech.h"

bool speak_key_hint(const std::string& hint) {
  if (g_speakKeys == 0 || hint.empty()) return false;
  speak(hint.c_str(), SPEECH_LEVEL_TEXT);
  return true;
}

// A code without a name, such as 0x0000, gives false, unspoken.
bool speak_unused_key(KeyCode key) { return speak_key_hint(spoken_key_name(key)); }
