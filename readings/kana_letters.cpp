#include "readings/kana_letters.h"

#include <iterator>

#include "text/utf8.h"

namespace {

constexpr char32_t KATAKANA_TO_HIRAGANA = 0x60;

struct SmallKana {
  char32_t small;
  char32_t full;
};

// Hiragana; each one's katakana is KATAKANA_TO_HIRAGANA above it.
constexpr SmallKana SMALL_HIRAGANA[] = {
    {U'ぁ', U'あ'}, {U'ぃ', U'い'}, {U'ぅ', U'う'}, {U'ぇ', U'え'}, {U'ぉ', U'お'}, {U'っ', U'つ'},
    {U'ゃ', U'や'}, {U'ゅ', U'ゆ'}, {U'ょ', U'よ'}, {U'ゎ', U'わ'}, {U'ゕ', U'か'}, {U'ゖ', U'け'},
};

// The small katakana of the Ainu block, which have no hiragana.
constexpr char32_t SMALL_KATAKANA_EXTENSION_START = 0x31F0;  // ㇰ
constexpr char32_t SMALL_KATAKANA_EXTENSION_FULL[] = {
    U'ク', U'シ', U'ス', U'ト', U'ヌ', U'ハ', U'ヒ', U'フ',
    U'ヘ', U'ホ', U'ム', U'ラ', U'リ', U'ル', U'レ', U'ロ',
};

// ｦ (U+FF66) .. ﾝ (U+FF9D) in their order.
constexpr char32_t HALF_WIDTH_START = 0xFF66;
constexpr char32_t HALF_WIDTH_FULL[] = {
    U'ヲ', U'ァ', U'ィ', U'ゥ', U'ェ', U'ォ', U'ャ', U'ュ', U'ョ', U'ッ', U'ー', U'ア',
    U'イ', U'ウ', U'エ', U'オ', U'カ', U'キ', U'ク', U'ケ', U'コ', U'サ', U'シ', U'ス',
    U'セ', U'ソ', U'タ', U'チ', U'ツ', U'テ', U'ト', U'ナ', U'ニ', U'ヌ', U'ネ', U'ノ',
    U'ハ', U'ヒ', U'フ', U'ヘ', U'ホ', U'マ', U'ミ', U'ム', U'メ', U'モ', U'ヤ', U'ユ',
    U'ヨ', U'ラ', U'リ', U'ル', U'レ', U'ロ', U'ワ', U'ン',
};

}  // namespace

bool is_hiragana(char32_t c) { return (c >= U'ぁ' && c <= U'ゖ') || (c >= U'ゝ' && c <= U'ゟ'); }

bool is_katakana(char32_t c) {
  return (c >= U'ァ' && c <= U'ヺ') || (c >= U'ヽ' && c <= U'ヿ') ||
         (c >= SMALL_KATAKANA_EXTENSION_START && c <= U'ㇿ');
}

bool is_half_width_katakana(char32_t c) {
  return c >= HALF_WIDTH_START && c < HALF_WIDTH_START + std::size(HALF_WIDTH_FULL) && c != 0xFF70;
}

char32_t hiragana_of(char32_t c) {
  if ((c >= U'ァ' && c <= U'ヶ') || c == U'ヽ' || c == U'ヾ') return c - KATAKANA_TO_HIRAGANA;
  return c;
}

std::string hiragana_of(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    const size_t start = pos;
    const char32_t c = utf8_decode(utf8, &pos);
    if (c == UTF8_BROKEN) {
      out.append(utf8.substr(start, pos - start));
    } else {
      utf8_append(out, hiragana_of(c));
    }
  }
  return out;
}

char32_t full_width_katakana(char32_t c) {
  if (c < HALF_WIDTH_START || c >= HALF_WIDTH_START + std::size(HALF_WIDTH_FULL)) return 0;
  return HALF_WIDTH_FULL[c - HALF_WIDTH_START];
}

char32_t full_size_kana(char32_t c) {
  for (const SmallKana& k : SMALL_HIRAGANA) {
    if (c == k.small) return k.full;
    if (c == k.small + KATAKANA_TO_HIRAGANA) return k.full + KATAKANA_TO_HIRAGANA;
  }
  if (c >= SMALL_KATAKANA_EXTENSION_START &&
      c < SMALL_KATAKANA_EXTENSION_START + std::size(SMALL_KATAKANA_EXTENSION_FULL))
    return SMALL_KATAKANA_EXTENSION_FULL[c - SMALL_KATAKANA_EXTENSION_START];
  return 0;
}
