#include "speech/speech_driver.h"

#include <cstdio>
#include <string>

#include "speech/spd_connection.h"
#include "speech/speech_log.h"
#include "speech/speech_spd.h"
#include "text/setting_lookup.h"
#include "text/sjis.h"

std::string speech_text_utf8(std::string_view sjis) {
  std::string text = sjis_to_utf8(sjis);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return text;
}

std::unique_ptr<SpeechDriver> open_speech_driver(std::string_view choice,
                                                 const SpeechVoice& voice) {
  if (setting_word_is(choice, "none")) return nullptr;
  if (choice.size() >= 4 && setting_word_is(choice.substr(0, 4), "log:")) {
    std::string path(choice.substr(4));
    if (path.empty()) return nullptr;
    return open_speech_log(path);
  }
  const bool asked_for_spd = setting_word_is(choice, "spd");
  std::string error;
  if (!asked_for_spd && !spd_server_may_answer(&error)) return nullptr;
  std::unique_ptr<SpeechDriver> driver = open_speech_spd(voice, &error);
  // Only a user who asked for speech-dispatcher by name hears of a failure here; this
  // runs at start-up, before the screen is taken (the screen says it again).
  if (asked_for_spd && !error.empty())
    std::fprintf(stderr, "speech-dispatcher: %s\n", error.c_str());
  return driver;
}
