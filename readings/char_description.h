// How one character is said in the character mode, in kana alone (so that a voice that
// reads no kanji says it, and one that does says the same).
//
// Described (詳細読み, `detail`), so that it can be told from its homophones as Japanese
// screen readers do: a kanji by a common word that holds it and its reading there
// (『やま』の『やま』, 『ほんじつ』の『じつ』), else by its on and kun readings, the first two of
// each (おん サン セン くん やま); kana with their class (ひらがなの あ, カタカナの ア,
// はんかくカタカナの ア), a small one as such (ひらがなの ちいさい あ); letters with case
// and width (おおもじの エー, ぜんかくの こもじの エー, ギリシャもじの こもじの アルファ;
// readings/letter_names.h); digits as numbers are said (readings/number_kana.h: イチ,
// ぜんかくの イチ) and symbols by name (readings/symbols.h), with their width where another
// width of them exists (ぜんかくの アットマーク). Plain: a kanji by its reading as a common
// word alone (山 やま), else its first on reading (会 かい), else its first kun reading; kana
// as themselves, except a small one, which is ちいさい and its full size (the stock voice
// says ぁ alone in English); letters, digits and symbols by their names. Never the English
// word "space".
//
// A character that cannot be named is still said, so that the listener knows something
// is there and can tell one from another: a kanji that kanjidic lacks as かんじ (described,
// かんじ and its code: かんじ ユニコード キュウ エー ディー キュウ), a user-defined one
// (CP932's gaiji) as がいじ, U+FFFD (a byte the log's converter could not read) as
// よめない もじ, any other by its code (ユニコード イチ エフ ロク ゼロ ゼロ). Controls are
// named (タブ, コントロール エー).
#pragma once

#include <string>

#include "readings/kanji_dictionary.h"

// `kanji` may be null (no kanjidic): a kanji is then said as nothing (""): the reading
// stage tells once that the dictionary is missing. Any value of `c` gives a short valid
// UTF-8 text; one that is no code point is said as U+FFFD is.
std::string described_char(char32_t c, bool detail, const KanjiDictionary* kanji);
