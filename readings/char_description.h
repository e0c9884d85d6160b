// How one character is said in the character mode, in kana alone (so that a voice that
// reads no kanji says it, and one that does says the same).
//
// Described (詳細読み, `detail`), so that it can be told from its homophones as Japanese
// screen readers do: a kanji by a common word that holds it and its reading there
// (『やま』の『やま』, 『にほん』の『に』), else by its on and kun readings (おん サン くん やま);
// kana with their class (ひらがなの あ, カタカナの ア, 半角カタカナの ア in kana); letters with
// case and width (おおもじの エー, ぜんかくの エー); digits and symbols by name (スペース,
// ぜんかくスペース, とうてん, アットマーク).
// Plain: a kanji by its most common reading, kana as themselves, letters and symbols by
// their names; never the English word "space".
#pragma once

#include <string>

#include "readings/kanji_dictionary.h"

// `kanji` may be null (no kanjidic): a kanji is then said as nothing ("").
std::string described_char(char32_t c, bool detail, const KanjiDictionary* kanji);
