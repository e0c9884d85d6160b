// What is known of each kanji for saying it alone: its on and kun readings and how common
// it is (from kanjidic), and a common word that holds it with the part of the word's
// reading that is the kanji's (from edict's common words; readings/common_words.h says how
// the word is chosen), as in 山 → やま in やま, 会 → かい in かいぎ. Both files are Debian's
// (/usr/share/edict/kanjidic and edict, in EUC-JP); they are read once, when the
// dictionary is loaded, and only what KanjiInfo holds is kept (edict is not).
#pragma once

#include <memory>
#include <string>
#include <vector>

struct KanjiInfo {
  std::vector<std::string> on;   // on readings, in katakana as kanjidic gives them
  std::vector<std::string> kun;  // kun readings in hiragana, without okurigana marks
                                 // (あ.う → あう), each once; name readings are left out
  int frequency = 0;             // rank among common kanji (1 most common), 0 unknown
  std::string word;              // a common word holding the kanji, in hiragana, or ""
  std::string part;              // the kanji's part of `word`'s reading, in hiragana
  std::string alone;             // the kun reading with which the kanji alone is a common
                                 // word (日 → ひ), or ""
};

// The kanji said alone, as one reading: its reading as a common word by itself (山 やま),
// else its first on reading (会 かい), else its first kun reading; in hiragana, "" when
// kanjidic gives it no reading.
std::string kanji_reading_alone(const KanjiInfo& kanji);

class KanjiDictionary {
 public:
  virtual ~KanjiDictionary() = default;
  // Null when the kanji is not in kanjidic.
  virtual const KanjiInfo* find(char32_t kanji) const = 0;
};

// Reads kanjidic and edict from `dir` (default /usr/share/edict). Null, with a one-line
// reason in `error`, when kanjidic is missing, unreadable or holds no kanji line; a
// missing edict leaves the words empty. Lines that are not in the files' form are passed
// over.
std::unique_ptr<KanjiDictionary> load_kanji_dictionary(std::string* error,
                                                       const std::string& dir = "/usr/share/edict");
