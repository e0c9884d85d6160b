// Kanji read as kana: a text's words that hold kanji become their readings (katakana),
// chosen in context by morphological analysis with MeCab and its IPA dictionary
// (会議室 → カイギシツ, 東京都 → トウキョウト); the reading, not the pronunciation
// (公民館 → コウミンカン). Kana, Latin words, digits and symbols pass as they are, but
// for the particles は and へ, given as they are said (わ, え). The text's own spaces,
// tabs and line ends are kept, and a space is added at each word boundary where a pause
// belongs: before a word of content that follows a Japanese word, not before particles,
// auxiliaries and suffixes, not after a prefix, not inside a compound of nouns (感嘆符 →
// カンタンフ) nor between a noun and the する it takes.
//
// A number (ASCII digits, kanji numerals, or digits with 万, 億, 兆) with a counter after
// it is said wholly in katakana, with the counter's own readings and sound changes
// (counter_readings.h: 5月 → ゴガツ, 10日 → トオカ, 1件 → イッケン, 3行目 → サンギョウメ,
// 一人 → ヒトリ), since the stock voice says the digit 4 as シ; so is a number in ASCII
// digits without a counter (100 → ヒャク), but for a code (A0012, PC 9801), a part of a
// longer written number (03 1234 5678), a number written with a leading zero (0120) and a
// decimal, which keep their digits. A short table of the
// viewer's own words and the logs' that the dictionary reads otherwise (上矢印 →
// ウエヤジルシ, 前の行 → マエノギョウ, 行 → ギョウ; phrase_readings.h) is taken where its
// phrases are whole words of the analysis. A kanji the analysis leaves without a reading
// is read alone; one that has none even so is read as kanjidic reads it alone
// (kanji_reading_alone(): 哀 あい), where the reader is given the dictionary, and else
// dropped.
//
// A text is analysed in pieces of a few KiB, cut after a space or a punctuation mark
// where there is one, else between two characters, so that any text is read in a time in
// proportion to its length.
//
// MeCab (libmecab.so.2) is loaded by name when a reader is opened, never before, so that
// a run that never speaks never maps it. A reader is not safe to share between threads:
// one caller at a time (speech/ keeps one behind a lock).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "readings/kanji_dictionary.h"

class KanaReader {
 public:
  virtual ~KanaReader() = default;
  // The text (valid UTF-8, as spoken_form() gives it; broken sequences are dropped) with
  // its kanji read. Valid UTF-8, with no kanji left in it (readings/kanji_chars.h).
  virtual std::string read(std::string_view utf8) = 0;
};

// Where a reader finds the kanji dictionary, for a kanji the analysis cannot read: asked
// only when the reader meets one, so that the dictionary can be loaded then, by the same
// caller; it may give null (no dictionary).
using KanjiDictionarySource = std::function<const KanjiDictionary*()>;

// Loads MeCab and opens its dictionary: the IPA dictionary in UTF-8
// (/var/lib/mecab/dic/ipadic-utf8) unless MECABRC names the set-up to use, else the
// system's default. Null, with a one-line reason in `error`, when the library is missing,
// the dictionary cannot be opened, is not in UTF-8, or does not give its words' readings
// where the IPA dictionary does (the 8th field of a word's features). `kanji` (may be
// empty) is where it finds the kanji dictionary.
std::unique_ptr<KanaReader> open_kana_reader(std::string* error, KanjiDictionarySource kanji = {});
