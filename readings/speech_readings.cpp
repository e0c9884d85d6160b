#include "readings/speech_readings.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "readings/char_description.h"
#include "readings/kana_readings.h"
#include "readings/kanji_chars.h"
#include "readings/kanji_dictionary.h"
#include "readings/spoken_form.h"
#include "text/setting_lookup.h"
#include "text/utf8.h"

namespace {

// The output modules known to say kanji as something else than their reading.
constexpr const char* MODULES_WITHOUT_KANJI[] = {"espeak-ng", "espeak", "espeak-ng-mbrola",
                                                 "espeak-mbrola"};

}  // namespace

ReadingsMode readings_mode_from(std::string_view word) {
  if (setting_word_is(word, "kana")) return ReadingsMode::KANA;
  if (setting_word_is(word, "off")) return ReadingsMode::OFF;
  return ReadingsMode::AUTO;
}

bool readings_apply(ReadingsMode mode, std::string_view module) {
  if (mode != ReadingsMode::AUTO) return mode == ReadingsMode::KANA;
  for (const char* m : MODULES_WITHOUT_KANJI)
    if (setting_word_is(module, m)) return true;
  return false;
}

namespace {

// What a first call loads: tried once, null when it could not be loaded.
template <typename T>
struct Loaded {
  bool tried = false;
  std::unique_ptr<T> value;
};

// The readers, loaded by the first text that needs each; `mutex` guards every field and
// the readers' use, which is one text at a time. `missing_noted` is read without it: the
// key loop asks on every look at the keyboard, and must not wait while a speech thread
// loads a dictionary or reads a text under the lock.
struct Readers {
  std::mutex mutex;
  Loaded<KanaReader> kana;
  Loaded<KanjiDictionary> kanji;
  std::string missing;  // what the first load that failed found missing; set once
  std::atomic<bool> missing_noted{false};  // `missing` is set and not yet told
};

Readers& readers() {
  // Never destroyed: a speech thread may read while the program ends.
  static Readers* r = new Readers;
  return *r;
}

// `slot`'s value, loaded by `load(std::string* error)` on the first call; what is missing
// is noted for readings_missing().
template <typename T, typename Load>
T* load_once(Readers& r, Loaded<T>& slot, Load load) {
  if (!slot.tried) {
    slot.tried = true;
    std::string error;
    slot.value = load(&error);
    if (!slot.value && !error.empty() && r.missing.empty()) {
      r.missing = error;
      r.missing_noted = true;
    }
  }
  return slot.value.get();
}

const KanjiDictionary* kanji_dictionary(Readers& r) {
  return load_once(r, r.kanji, [](std::string* error) { return load_kanji_dictionary(error); });
}

// The reader asks for the kanji dictionary while it reads, under the lock its caller holds.
KanaReader* kana_reader(Readers& r) {
  return load_once(r, r.kana, [&r](std::string* error) {
    return open_kana_reader(error, [&r] { return kanji_dictionary(r); });
  });
}

// At most `most` bytes, cut before a character that would cross the limit.
std::string_view bounded(std::string_view utf8, size_t most) {
  if (utf8.size() <= most) return utf8;
  size_t end = most;
  while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
  return utf8.substr(0, end);
}

std::string bounded_output(std::string text) {
  text.resize(bounded(text, READINGS_MAX_OUTPUT).size());
  return text;
}

}  // namespace

std::string reading_of_text(std::string_view utf8) {
  std::string form = spoken_form(bounded(utf8, READINGS_MAX_INPUT));
  Readers& r = readers();
  std::lock_guard<std::mutex> lock(r.mutex);
  KanaReader* kana = kana_reader(r);
  return bounded_output(kana ? kana->read(form) : std::move(form));
}

std::string reading_of_char(std::string_view utf8, bool detail) {
  if (utf8.empty()) return "";
  size_t pos = 0;
  const char32_t c = utf8_decode(utf8, &pos);
  if (c == UTF8_BROKEN) return "";
  Readers& r = readers();
  std::lock_guard<std::mutex> lock(r.mutex);
  const KanjiDictionary* kanji = is_kanji(c) ? kanji_dictionary(r) : nullptr;
  std::string said = described_char(c, detail, kanji);
  // Without kanjidic, a kanji is still read: by MeCab, as a word of its own.
  if (said.empty() && is_kanji(c))
    if (KanaReader* kana = kana_reader(r)) said = kana->read(utf8.substr(0, pos));
  return bounded_output(std::move(said));
}

void prepare_readings() {
  Readers& r = readers();
  std::lock_guard<std::mutex> lock(r.mutex);
  kana_reader(r);
}

bool readings_missing(std::string* why) {
  Readers& r = readers();
  if (!r.missing_noted.exchange(false)) return false;  // true once, after `missing` is set
  std::lock_guard<std::mutex> lock(r.mutex);
  if (why) *why = r.missing;
  return true;
}
