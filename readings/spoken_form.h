// The words a voice that reads only kana is to hear for a text, before its kanji are read
// (readings/kana_readings.h reads them after this). What changes is only what is heard;
// the screen, clips and the index keep the text as it is.
//
// - Broken UTF-8, control and invisible characters are dropped: a control becomes a
//   space (a line break also begins a line for the rules below), blanks one space.
// - Half-width katakana become full-width (ｶﾞ → ガ, ﾍﾟ → ペ), and a half-width hyphen (or
//   ｰ, －) right after half-width katakana is the long vowel (ﾍﾟ-ｼﾞ → ページ). A voicing or
//   repetition mark after kana is taken in (か゛ → が, いすゞ → いすず). Full-width ASCII
//   letters and digits become ASCII (ＰＣ９８ → PC98).
// - A quote mark at the start of a line (">", "＞", "|", "｜", with blanks before it and
//   however many of them, as in "> >") is said once as 引用, then a space and the rest.
// - A stretch of four or more line symbols (━━━━, -----, =====, ＊＊＊＊, +----+, blanks
//   between them allowed) is said once as 線. Dots (・・・・, ....) are a line only where
//   they begin a line; elsewhere, as two or more, they are a pause (、), as are two or
//   three dashes ("a -- b"). A shorter stretch is its symbols, each as the table says.
// - A date (96/05/10, 96-05-11, 96/05-12, 1996/5/10, ９６／０５／１０, with a real month
//   and day) is said as 96年5月10日; a time (22:15, 22:15:03; hours to 29) as
//   22時15分(3秒); a number written with leading zeros (00021) as the number (21), and a
//   message's number with the one it answers (00012/00000, 101/000) as two numbers
//   (12 スラッシュ 0); a number written in groups (1,000) as one number (1000). Only a
//   whole written number counts: none of 1234/56/78, 3.14 or 03-1234-5678 is taken
//   apart, and a decimal keeps its digits.
// - Every other symbol that the stock voice would say in English, or drop where it
//   carries meaning, is given Japanese words in katakana or hiragana from one table
//   (readings/symbols.h: ＠ → アットマーク, % → パーセント, ¥100 → 100えん,
//   1～3 → 1から3), or silence where it is only punctuation; the sentence punctuation
//   the voice pauses at stays (、。！？), ASCII ! ? , becoming the marks it pauses at.
// - Greek and Cyrillic letters are said by their names (readings/letter_names.h: β →
//   ベータ, (´Д`) → デー), which the stock voice would read in English or Greek.
// - Latin letters that touch kana or kanji are set apart by a space (PCユーザー → PC
//   ユーザー): the voice spells such kana in English otherwise.
// Kana, kanji, Latin words and digits pass as they are. The result is valid UTF-8, never
// longer than SPOKEN_FORM_GROWTH times the input (the longest words of the table, with a
// space either side, for a one-byte symbol: @ → " アットマーク ").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr size_t SPOKEN_FORM_GROWTH = 20;

std::string spoken_form(std::string_view utf8);
