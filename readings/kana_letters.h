// The kana letters as the readings see them: hiragana and katakana (full- and half-width),
// the small ones and their full-size forms, the voiced ones and their plain forms, and
// katakana written as hiragana. The one place the readings convert kana.
#pragma once

#include <string>
#include <string_view>

bool is_hiragana(char32_t c);  // ぁ .. ゖ, and ゝ ゞ ゟ
bool is_katakana(char32_t c);  // ァ .. ヺ, ヽ ヾ ヿ and the small katakana ㇰ .. ㇿ
bool is_half_width_katakana(char32_t c);  // ｦ .. ﾝ (half-width letters, no marks)

// The kana that stand for a sound: ぁ .. ゖ, ァ .. ヺ and ㇰ .. ㇿ (not the repetition
// marks ゝ ヽ, the ligatures ゟ ヿ, nor the long vowel ー).
bool is_kana_letter(char32_t c);
// A kana letter or the long vowel ー: what a word written in kana is made of.
bool is_kana(char32_t c);

// The hiragana of a katakana letter (ア → あ, ヶ → ゖ, ヽ → ゝ); any other character, and a
// katakana without a hiragana (ヷ), is given back.
char32_t hiragana_of(char32_t c);
// The same over a UTF-8 text; broken bytes are kept as they are.
std::string hiragana_of(std::string_view utf8);

// The katakana of a hiragana letter (あ → ア, ゖ → ヶ, ゝ → ヽ) over a UTF-8 text; any other
// character is kept, and broken bytes as they are.
std::string katakana_of(std::string_view utf8);

// The full-width form of a character of the half-width katakana block (U+FF61 .. U+FF9F):
// ｱ → ア, ｯ → ッ, ｰ → ー, ﾞ → ゛, ｡ → 。, ｢ → 「; 0 for any other character. A voicing
// mark stays a character of its own (ｶﾞ is カ and ゛), which voiced_kana() takes in.
char32_t full_width_kana(char32_t c);

// The full-size kana of a small one (ぁ → あ, ッ → ツ, ヶ → ケ, ㇰ → ク), or 0 when `c` is
// no small kana.
char32_t full_size_kana(char32_t c);

// The plain kana of a voiced or half-voiced one (が → か, ぱ → は, ヴ → ウ); any other
// character is given back.
char32_t plain_kana(char32_t c);
// The plain kana `c` with the voicing mark ゛ (か → が, ウ → ヴ), or with ゜ when
// `half_voiced` (は → ぱ); 0 when it takes no such mark.
char32_t voiced_kana(char32_t c, bool half_voiced);
