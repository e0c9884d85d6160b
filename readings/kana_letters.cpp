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

// ｡ (U+FF61) .. ﾟ (U+FF9F) in their order: the punctuation, the letters and the marks.
constexpr char32_t HALF_WIDTH_START = 0xFF61;
constexpr char32_t HALF_WIDTH_FIRST_LETTER = 0xFF66;  // ｦ
constexpr char32_t HALF_WIDTH_LONG_VOWEL = 0xFF70;    // ｰ
constexpr char32_t HALF_WIDTH_LAST_LETTER = 0xFF9D;   // ﾝ
constexpr char32_t HALF_WIDTH_FULL[] = {
    U'。', U'「', U'」', U'、', U'・', U'ヲ', U'ァ', U'ィ', U'ゥ', U'ェ', U'ォ', U'ャ', U'ュ',
    U'ョ', U'ッ', U'ー', U'ア', U'イ', U'ウ', U'エ', U'オ', U'カ', U'キ', U'ク', U'ケ', U'コ',
    U'サ', U'シ', U'ス', U'セ', U'ソ', U'タ', U'チ', U'ツ', U'テ', U'ト', U'ナ', U'ニ', U'ヌ',
    U'ネ', U'ノ', U'ハ', U'ヒ', U'フ', U'ヘ', U'ホ', U'マ', U'ミ', U'ム', U'メ', U'モ', U'ヤ',
    U'ユ', U'ヨ', U'ラ', U'リ', U'ル', U'レ', U'ロ', U'ワ', U'ン', U'゛', U'゜',
};
static_assert(std::size(HALF_WIDTH_FULL) == 0xFF9F - HALF_WIDTH_START + 1);

// The hiragana rows with voiced forms: the voiced kana is the one after its plain kana
// (か が), the half-voiced the one after that (は ば ぱ).
constexpr char32_t KA_ROW_FIRST = U'か', KA_ROW_LAST = U'ぢ';    // plain at odd codes
constexpr char32_t TSU_ROW_FIRST = U'つ', TSU_ROW_LAST = U'ど';  // plain at even codes
constexpr char32_t HA_ROW_FIRST = U'は', HA_ROW_LAST = U'ぽ';    // plain, voiced, half-voiced

// How far the hiragana `h` is from its plain kana: 0 plain, 1 voiced, 2 half-voiced; -1
// for a kana that takes no mark.
int voicing_of(char32_t h) {
  if (h >= KA_ROW_FIRST && h <= KA_ROW_LAST) return (h & 1u) ? 0 : 1;
  if (h >= TSU_ROW_FIRST && h <= TSU_ROW_LAST) return (h & 1u) ? 1 : 0;
  if (h >= HA_ROW_FIRST && h <= HA_ROW_LAST) return static_cast<int>((h - HA_ROW_FIRST) % 3);
  if (h == U'う') return 0;
  if (h == U'ゔ') return 1;
  return -1;
}

// `utf8` with `convert` applied to each character; broken bytes are kept as they are.
template <typename Convert>
std::string each_char(std::string_view utf8, Convert convert) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    const size_t start = pos;
    const char32_t c = utf8_decode(utf8, &pos);
    if (c == UTF8_BROKEN) {
      out.append(utf8.substr(start, pos - start));
    } else {
      utf8_append(out, convert(c));
    }
  }
  return out;
}

// `h` (hiragana) back in the script of `like`.
char32_t in_script_of(char32_t h, char32_t like) {
  return is_katakana(like) ? h + KATAKANA_TO_HIRAGANA : h;
}

}  // namespace

bool is_hiragana(char32_t c) { return (c >= U'ぁ' && c <= U'ゖ') || (c >= U'ゝ' && c <= U'ゟ'); }

bool is_katakana(char32_t c) {
  return (c >= U'ァ' && c <= U'ヺ') || (c >= U'ヽ' && c <= U'ヿ') ||
         (c >= SMALL_KATAKANA_EXTENSION_START && c <= U'ㇿ');
}

bool is_half_width_katakana(char32_t c) {
  return c >= HALF_WIDTH_FIRST_LETTER && c <= HALF_WIDTH_LAST_LETTER && c != HALF_WIDTH_LONG_VOWEL;
}

bool is_kana_letter(char32_t c) {
  return (c >= U'ぁ' && c <= U'ゖ') || (c >= U'ァ' && c <= U'ヺ') ||
         (c >= SMALL_KATAKANA_EXTENSION_START && c <= U'ㇿ');
}

bool is_kana(char32_t c) { return is_kana_letter(c) || c == U'ー'; }

char32_t hiragana_of(char32_t c) {
  if ((c >= U'ァ' && c <= U'ヶ') || c == U'ヽ' || c == U'ヾ') return c - KATAKANA_TO_HIRAGANA;
  return c;
}

std::string hiragana_of(std::string_view utf8) {
  return each_char(utf8, [](char32_t c) { return hiragana_of(c); });
}

std::string katakana_of(std::string_view utf8) {
  return each_char(utf8, [](char32_t c) {
    return hiragana_of(c + KATAKANA_TO_HIRAGANA) == c ? c + KATAKANA_TO_HIRAGANA : c;
  });
}

char32_t full_width_kana(char32_t c) {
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

char32_t plain_kana(char32_t c) {
  if (!is_kana_letter(c)) return c;
  const char32_t h = hiragana_of(c);
  const int v = voicing_of(h);
  if (v <= 0) return c;
  return in_script_of(h == U'ゔ' ? U'う' : h - static_cast<char32_t>(v), c);
}

char32_t voiced_kana(char32_t c, bool half_voiced) {
  if (!is_kana_letter(c)) return 0;
  const char32_t h = hiragana_of(c);
  if (voicing_of(h) != 0) return 0;
  if (h == U'う') return half_voiced ? 0 : in_script_of(U'ゔ', c);
  const bool ha_row = h >= HA_ROW_FIRST && h <= HA_ROW_LAST;
  if (half_voiced && !ha_row) return 0;
  return in_script_of(h + (half_voiced ? 2 : 1), c);
}
