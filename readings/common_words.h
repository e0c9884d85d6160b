// The common word that tells each kanji apart when it is said alone, chosen from edict's
// common words (those marked (P)), with the kanji's part of the word's reading.
//
// A word is a candidate for a kanji when it is the kanji alone read by one of its kun
// readings (山 やま), or two kanji, or the kanji with up to three kana, whose reading
// splits among the characters by their readings (会議 かいぎ → かい ぎ; 会う あう → あ う),
// with the sound changes of compounds: the first sound of a later character voiced (k → g,
// s → z, t → d, h → b or p) and the last つ く ち き of an earlier one cut to っ (国会 こっかい).
// A kanji whose readings do not give the word's reading has no part in it (日本 にほん: に
// is none of 日's readings).
//
// Of the candidates, chosen in this order:
// 1. a word whose reading no other common word has: a word that sounds like another (はし:
//    橋, 箸, 端) tells nothing, and is taken only when there is no other;
// 2. the kanji alone; then compounds by the frequency rank of their other kanji, most
//    common first; then the kanji with a kana; then compounds whose other kanji has no
//    rank. A number (一 .. 十, 百, 千, 万, 億, 兆) as the other kanji is passed over, as
//    it makes a counter word (一室, 一発) that says more of counting than of the kanji, and
//    so is the kanji twice (日日);
// 3. for the kanji alone, the kun reading that kanjidic gives first; else the shorter
//    reading, then the reading and the part in code order: the choice is the same on
//    every load.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// What the choice knows of one kanji.
struct KanjiReadingSet {
  std::vector<std::string> kun;       // whole kun readings, hiragana, marks dropped
  std::vector<std::string> readings;  // on readings in hiragana, then kun readings without
                                      // their okurigana, each once
  int frequency = 0;                  // kanjidic's rank, 0 when it has none
  char32_t code = 0;                  // the kanji itself
};

struct CommonWord {
  std::string word;   // hiragana, "" when the kanji has no word
  std::string part;   // the kanji's part of `word`
  std::string alone;  // the first of the kanji's kun readings (in kanjidic's order) with
                      // which it is a common word by itself, or ""
};

// `edict` is the file's bytes (EUC-JP). `kanji_of_slot` gives, for each JIS slot
// (readings/euc_jp.h), the index into `kanji` of that kanji, or -1. The result has one
// entry for each of `kanji`.
std::vector<CommonWord> choose_common_words(std::string_view edict,
                                            const std::vector<KanjiReadingSet>& kanji,
                                            const std::vector<int>& kanji_of_slot);
