// The kana letters as the readings see them: hiragana and katakana (full- and half-width),
// the small ones and their full-size forms, and katakana written as hiragana.
#pragma once

#include <string>
#include <string_view>

bool is_hiragana(char32_t c);  // ぁ .. ゖ, and ゝ ゞ ゟ
bool is_katakana(char32_t c);  // ァ .. ヺ, ヽ ヾ ヿ and the small katakana ㇰ .. ㇿ
bool is_half_width_katakana(char32_t c);  // ｦ .. ﾝ (half-width letters, no marks)

// The hiragana of a katakana letter (ア → あ, ヶ → ゖ, ヽ → ゝ); any other character, and a
// katakana without a hiragana (ヷ), is given back.
char32_t hiragana_of(char32_t c);
// The same over a UTF-8 text; broken bytes are kept as they are.
std::string hiragana_of(std::string_view utf8);

// The full-width katakana of a half-width one (ｱ → ア, ｯ → ッ, ｰ → ー), or 0.
char32_t full_width_katakana(char32_t c);

// The full-size kana of a small one (ぁ → あ, ッ → ツ, ヶ → ケ, ㇰ → ク), or 0 when `c` is
// no small kana.
char32_t full_size_kana(char32_t c);
