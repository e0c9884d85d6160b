#include "readings/letter_names.h"

#include <iterator>

namespace {

// A script of letters in capitals and small letters, a letter's name at the same place.
struct LetterScript {
  const char* script;
  char32_t capital_first;
  char32_t capital_last;
  char32_t small_first;
  char32_t small_last;
  const char* const* names;  // one for each place from capital_first
};

// A to Z, in katakana as they are said in Japanese.
constexpr const char* LATIN_NAMES[] = {
    "エー",   "ビー",   "シー", "ディー", "イー",       "エフ",     "ジー", "エイチ", "アイ",
    "ジェー", "ケー",   "エル", "エム",   "エヌ",       "オー",     "ピー", "キュー", "アール",
    "エス",   "ティー", "ユー", "ブイ",   "ダブリュー", "エックス", "ワイ", "ゼット",
};

constexpr const char* GREEK_NAMES[] = {
    "アルファ",   "ベータ", "ガンマ", "デルタ", "イプシロン", "ゼータ", "イータ",
    "シータ",     "イオタ", "カッパ", "ラムダ", "ミュー",     "ニュー", "クサイ",
    "オミクロン", "パイ",   "ロー",   "シグマ", "シグマ",     "タウ",   "ユプシロン",
    "ファイ",     "カイ",   "プサイ", "オメガ",
};
// U+03A2 has no capital (the final sigma ς is small alone): its place is left unsaid.
constexpr char32_t GREEK_NO_CAPITAL = 0x03A2;

// А .. Я as their names are said in Japanese.
constexpr const char* CYRILLIC_NAMES[] = {
    "アー",
    "ベー",
    "ヴェー",
    "ゲー",
    "デー",
    "イェー",
    "ジェー",
    "ゼー",
    "イー",
    "みじかい イー",
    "カー",
    "エリ",
    "エム",
    "エヌ",
    "オー",
    "ペー",
    "エル",
    "エス",
    "テー",
    "ウー",
    "エフ",
    "ハー",
    "ツェー",
    "チェー",
    "シャー",
    "シシャー",
    "こうおん きごう",
    "ウイ",
    "なんおん きごう",
    "エー",
    "ユー",
    "ヤー",
};
// Ё, outside the run of the other Cyrillic letters.
constexpr char32_t CYRILLIC_YO_CAPITAL = 0x0401;
constexpr char32_t CYRILLIC_YO_SMALL = 0x0451;
constexpr const char* CYRILLIC_YO_NAME = "ヨー";
constexpr const char* CYRILLIC = "ロシアもじ";

constexpr LetterScript SCRIPTS[] = {
    {"", U'A', U'Z', U'a', U'z', LATIN_NAMES},
    {"", U'Ａ', U'Ｚ', U'ａ', U'ｚ', LATIN_NAMES},
    {"ギリシャもじ", 0x0391, 0x03A9, 0x03B1, 0x03C9, GREEK_NAMES},
    {CYRILLIC, 0x0410, 0x042F, 0x0430, 0x044F, CYRILLIC_NAMES},
};
static_assert(std::size(LATIN_NAMES) == U'Z' - U'A' + 1);
static_assert(std::size(GREEK_NAMES) == 0x03A9 - 0x0391 + 1);
static_assert(std::size(CYRILLIC_NAMES) == 0x042F - 0x0410 + 1);

}  // namespace

LetterName letter_name(char32_t c) {
  if (c == CYRILLIC_YO_CAPITAL || c == CYRILLIC_YO_SMALL)
    return {.name = CYRILLIC_YO_NAME,
            .script = CYRILLIC,
            .capital = c == CYRILLIC_YO_CAPITAL,
            .full_width = false};
  for (const LetterScript& s : SCRIPTS) {
    const bool capital = c >= s.capital_first && c <= s.capital_last;
    if (!capital && !(c >= s.small_first && c <= s.small_last)) continue;
    if (c == GREEK_NO_CAPITAL) return {};
    return {.name = s.names[c - (capital ? s.capital_first : s.small_first)],
            .script = s.script,
            .capital = capital,
            .full_width = s.capital_first == U'Ａ'};
  }
  return {};
}
