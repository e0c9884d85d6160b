#include "readings/kanji_chars.h"

#include "text/utf8.h"

namespace {

struct CharRange {
  char32_t first;
  char32_t last;
};

constexpr CharRange KANJI_RANGES[] = {
    {.first = 0x3005, .last = 0x3007},    // 々 〆 〇
    {.first = 0x303B, .last = 0x303B},    // 〻
    {.first = 0x3400, .last = 0x4DBF},    // extension A
    {.first = 0x4E00, .last = 0x9FFF},    // unified ideographs
    {.first = 0xF900, .last = 0xFAFF},    // compatibility ideographs
    {.first = 0x20000, .last = 0x3FFFF},  // extensions B and after, and their compatibility
};

}  // namespace

bool is_kanji(char32_t c) {
  for (const CharRange& r : KANJI_RANGES)
    if (c >= r.first && c <= r.last) return true;
  return false;
}

bool holds_kanji(std::string_view utf8) {
  for (size_t pos = 0; pos < utf8.size();)
    if (is_kanji(utf8_decode(utf8, &pos))) return true;
  return false;
}
