// Kanji read as kana: a text's words that hold kanji become their readings (katakana),
// chosen in context by morphological analysis with MeCab and its IPA dictionary
// (会議室 → カイギシツ, 東京都 → トウキョウト), with a space left at each word boundary
// where a pause belongs. Kana, Latin words, digits and symbols pass as they are.
//
// Numbers with a counter after them are read with the counter's own readings and sound
// changes (5月 → 5ガツ, 10日 → トオカ, 1件 → イッケン, 3行目 → 3ギョウメ), and a short table
// of the viewer's own words that the dictionary reads otherwise in them (上矢印 → ウエヤジルシ,
// 前の行 → マエノギョウ) goes before the analysis. A kanji the analysis leaves without a
// reading is read alone; one that has none even so is dropped.
//
// MeCab (libmecab.so.2) is loaded by name when a reader is opened, never before, so that
// a run that never speaks never maps it. A reader is not safe to share between threads:
// one caller at a time (speech/ keeps one behind a lock).
#pragma once

#include <memory>
#include <string>
#include <string_view>

class KanaReader {
 public:
  virtual ~KanaReader() = default;
  // The text (valid UTF-8, as spoken_form() gives it) with its kanji read. Valid UTF-8,
  // with no kanji left in it.
  virtual std::string read(std::string_view utf8) = 0;
};

// Loads MeCab and opens its dictionary: the IPA dictionary in UTF-8
// (/var/lib/mecab/dic/ipadic-utf8) unless MECABRC names the set-up to use, else the
// system's default. Null, with a one-line reason in `error`, when the library or a UTF-8
// dictionary is missing.
std::unique_ptr<KanaReader> open_kana_reader(std::string* error);
