#include "readings/speech_readings.h"

#include <strings.h>

#include <string>

namespace {

bool same_word(std::string_view a, const char* b) {
  const std::string s(a);
  return strcasecmp(s.c_str(), b) == 0;
}

// The output modules known to say kanji as something else than their reading.
constexpr const char* MODULES_WITHOUT_KANJI[] = {"espeak-ng", "espeak", "espeak-ng-mbrola",
                                                 "espeak-mbrola"};

}  // namespace

ReadingsMode readings_mode_from(std::string_view word) {
  if (same_word(word, "kana")) return ReadingsMode::KANA;
  if (same_word(word, "off")) return ReadingsMode::OFF;
  return ReadingsMode::AUTO;
}

bool readings_apply(ReadingsMode mode, std::string_view module) {
  if (mode != ReadingsMode::AUTO) return mode == ReadingsMode::KANA;
  for (const char* m : MODULES_WITHOUT_KANJI)
    if (same_word(module, m)) return true;
  return false;
}
