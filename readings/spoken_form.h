// The words a voice that reads only kana is to hear for a text, before its kanji are read
// (readings/kana_readings.h reads them after this). What changes is only what is heard;
// the screen, clips and the index keep the text as it is.
//
// - Broken UTF-8 and control characters are dropped (a control becomes a space).
// - Half-width katakana become full-width (ｶﾞ → ガ, ﾍﾟ → ペ), and a half-width hyphen (or
//   ｰ) right after half-width katakana is the long vowel (ﾍﾟ-ｼﾞ → ページ). Full-width
//   ASCII letters and digits become ASCII (ＰＣ９８ → PC98).
// - A quote mark at the start of a line (">", "＞", "|", with blanks before it and however
//   many of them, as in "> >") is said once as 引用.
// - A run of the same symbol (━━━━, -----, =====, ＊＊＊) is said once as 線 when it is
//   a line drawn across (four or more), and not at all when it is shorter decoration.
// - A date (96/05/10, 96-05-11, 1996/5/10, with a real month and day) is said as
//   96年5月10日; a time (22:15, 22:15:03) as 22時15分(03秒); a number written with leading
//   zeros (00021) as the number (21).
// - Every other symbol that the stock voice would say in English, or drop where it
//   carries meaning, is given Japanese words in katakana or hiragana from one table
//   (＠ → アットマーク, % → パーセント), or silence where it is only punctuation.
// Kana, kanji, Latin words and digits pass as they are. The result is valid UTF-8, never
// longer than SPOKEN_FORM_GROWTH times the input plus a few bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr size_t SPOKEN_FORM_GROWTH = 8;

std::string spoken_form(std::string_view utf8);
