#include "readings/char_description.h"

#include <cstdio>

#include "readings/kana_letters.h"
#include "readings/kanji_chars.h"
#include "readings/letter_names.h"
#include "readings/number_kana.h"
#include "readings/symbols.h"
#include "text/utf8.h"

namespace {

// The controls said by a name of their own; the others are コントロール and the letter
// typed with Ctrl (^A コントロール エー).
struct ControlName {
  char32_t code;
  const char* name;
};
constexpr ControlName CONTROL_NAMES[] = {
    {0x09, "タブ"},       {0x0A, "かいぎょう"}, {0x0D, "ふっき"},
    {0x1B, "エスケープ"}, {0x7F, "デリート"},
};

// A character that the converter of the log could not read (a broken Shift-JIS byte).
constexpr char32_t REPLACEMENT = 0xFFFD;
constexpr const char* REPLACEMENT_NAME = "よめない もじ";
constexpr const char* UNICODE_WORD = "ユニコード";
constexpr const char* KANJI_WORD = "かんじ";
// The private use area, where CP932 puts its user-defined characters (gaiji).
constexpr char32_t PRIVATE_USE_FIRST = 0xE000;
constexpr char32_t PRIVATE_USE_LAST = 0xF8FF;
constexpr const char* GAIJI_WORD = "がいじ";

constexpr char32_t FULL_WIDTH_OFFSET = 0xFEE0;  // ０ is 0 plus this

std::string utf8_of(char32_t c) {
  std::string s;
  utf8_append(s, c);
  return s;
}

// The code of a character as said digit by digit: ユニコード イチ エフ ロク ゼロ ゼロ.
std::string unicode_words(char32_t c) {
  std::string out = UNICODE_WORD;
  char hex[16];
  const int n = snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(c));
  for (int i = 0; i < n; ++i) {
    out += ' ';
    const char h = hex[i];
    if (h >= '0' && h <= '9') {
      out += number_in_kana(static_cast<unsigned>(h - '0'));
    } else {
      out += letter_name(static_cast<unsigned char>(h)).name;
    }
  }
  return out;
}

// A kana, as itself or with ちいさい before its full-size form (the stock voice says a small
// kana alone in English).
std::string kana_alone(char32_t c) {
  const char32_t full = full_size_kana(c);
  return full ? "ちいさい " + utf8_of(full) : utf8_of(c);
}

std::string kanji_plain(const KanjiInfo& k) {
  const std::string reading = kanji_reading_alone(k);
  return reading.empty() ? KANJI_WORD : reading;
}

std::string kanji_described(const KanjiInfo& k, char32_t c) {
  if (!k.word.empty()) return "『" + k.word + "』の『" + k.part + "』";
  std::string out;
  const auto add = [&out](const char* label, const std::vector<std::string>& readings) {
    if (readings.empty()) return;
    if (!out.empty()) out += ' ';
    out += label;
    for (size_t i = 0; i < readings.size() && i < 2; ++i) out += ' ' + readings[i];
  };
  add("おん", k.on);
  add("くん", k.kun);
  return out.empty() ? std::string(KANJI_WORD) + ' ' + unicode_words(c) : out;
}

std::string kanji_words(char32_t c, bool detail, const KanjiDictionary* dictionary) {
  if (!dictionary) return "";
  const KanjiInfo* k = dictionary->find(c);
  if (!k) return detail ? std::string(KANJI_WORD) + ' ' + unicode_words(c) : KANJI_WORD;
  return detail ? kanji_described(*k, c) : kanji_plain(*k);
}

// A letter, described by its width, alphabet and case: ぜんかくの おおもじの エー,
// ギリシャもじの こもじの アルファ.
std::string letter(const LetterName& l, bool detail) {
  if (!detail) return l.name;
  std::string out = l.full_width ? "ぜんかくの " : "";
  if (*l.script) out += std::string(l.script) + "の ";
  return out + (l.capital ? "おおもじの " : "こもじの ") + l.name;
}

std::string digit(char32_t c, bool detail, bool full_width) {
  const std::string name = number_in_kana(c - U'0');
  return detail && full_width ? "ぜんかくの " + name : name;
}

std::string control(char32_t c) {
  for (const ControlName& n : CONTROL_NAMES)
    if (n.code == c) return n.name;
  // ^@ .. ^_: the character 40h above the control.
  const char32_t key = c + 0x40;
  if (key >= U'A' && key <= U'Z') return std::string("コントロール ") + letter_name(key).name;
  return "コントロール " + find_symbol(key)->name;  // ^@ ^[ ^\ ^] ^^ ^_
}

std::string symbol(const Symbol& s, bool detail) {
  if (!detail || s.width == SymbolWidth::USUAL) return s.name;
  return (s.width == SymbolWidth::FULL ? "ぜんかくの " : "はんかくの ") + s.name;
}

// The kana letters: hiragana, katakana and half-width katakana; "" for any other.
std::string kana(char32_t c, bool detail) {
  const char* kind = nullptr;
  char32_t letter = c;
  if (is_hiragana(c)) {
    kind = "ひらがなの ";
  } else if (is_katakana(c)) {
    kind = "カタカナの ";
  } else if (is_half_width_katakana(c)) {
    kind = "はんかくカタカナの ";
    letter = full_width_kana(c);
  } else {
    return "";
  }
  return detail ? kind + kana_alone(letter) : kana_alone(letter);
}

}  // namespace

std::string described_char(char32_t c, bool detail, const KanjiDictionary* kanji) {
  if (c < 0x20 || c == 0x7F) return control(c);
  if (const LetterName l = letter_name(c); l.name) return letter(l, detail);
  if (c >= U'0' && c <= U'9') return digit(c, detail, false);
  if (c >= U'０' && c <= U'９') return digit(c - FULL_WIDTH_OFFSET, detail, true);
  if (const Symbol* s = find_symbol(c)) return symbol(*s, detail);
  std::string words = kana(c, detail);
  if (!words.empty()) return words;
  if (is_kanji(c)) return kanji_words(c, detail, kanji);
  if (c == REPLACEMENT || c > 0x10FFFF) return REPLACEMENT_NAME;
  if (c >= PRIVATE_USE_FIRST && c <= PRIVATE_USE_LAST)
    return detail ? std::string(GAIJI_WORD) + ' ' + unicode_words(c) : GAIJI_WORD;
  return unicode_words(c);
}
