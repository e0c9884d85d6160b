// The reading stage over any bytes, as a text and as a character of the character mode:
// valid UTF-8 out (checked against the C library's own decoder, mbrtowc in C.UTF-8), no
// control character, no kanji left once MeCab has read the text, and never longer than
// READINGS_MAX_OUTPUT.
#include <clocale>
#include <cwchar>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "readings/kanji_chars.h"
#include "readings/speech_readings.h"

namespace {

// Each character of `s` as the C library decodes it; false at a broken one.
template <typename F>
bool each_char(const std::string& s, F f) {
  for (size_t i = 0; i < s.size();) {
    std::mbstate_t state{};
    wchar_t wc = 0;
    const size_t n = std::mbrtowc(&wc, s.data() + i, s.size() - i, &state);
    if (n == 0 || n > 4 || static_cast<unsigned long>(wc) > 0x10FFFF) return false;
    f(static_cast<char32_t>(wc));
    i += n;
  }
  return true;
}

void check_spoken(const std::string& out, bool no_kanji) {
  fuzz_check(out.size() <= READINGS_MAX_OUTPUT);
  bool control = false, kanji = false;
  fuzz_check(each_char(out, [&](char32_t c) {
    control = control || c < 0x20 || c == 0x7F;
    kanji = kanji || is_kanji(c);
  }));
  fuzz_check(!control);
  if (no_kanji) fuzz_check(!kanji);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool utf8 = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
  fuzz_check(utf8);
  static const bool read = [] {
    prepare_readings();
    return !readings_missing(nullptr);
  }();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_spoken(reading_of_text(text), read);
  check_spoken(reading_of_char(text.substr(0, 4), size % 2 == 0), false);
  return 0;
}
