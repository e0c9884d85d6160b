// What is known of each kanji for saying it alone: its on and kun readings and how common
// it is (from kanjidic), and a common word that holds it with the part of the word's
// reading that is the kanji's (from edict's common words), as in 山 → やま in やま, 日 →
// に in にほん. Both files are Debian's (/usr/share/edict/kanjidic and edict, in EUC-JP);
// they are read once, when the dictionary is loaded.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct KanjiInfo {
  std::vector<std::string> on;   // on readings, in katakana as kanjidic gives them
  std::vector<std::string> kun;  // kun readings in hiragana, without okurigana marks
  int frequency = 0;             // rank among common kanji (1 most common), 0 unknown
  std::string word;              // a common word holding the kanji, in hiragana, or ""
  std::string part;              // the kanji's part of `word`'s reading, in hiragana
};

class KanjiDictionary {
 public:
  virtual ~KanjiDictionary() = default;
  // Null when the kanji is not in kanjidic.
  virtual const KanjiInfo* find(char32_t kanji) const = 0;
};

// Reads kanjidic and edict from `dir` (default /usr/share/edict). Null, with a one-line
// reason in `error`, when kanjidic is missing or unreadable; a missing edict leaves the
// words empty.
std::unique_ptr<KanjiDictionary> load_kanji_dictionary(std::string* error,
                                                       const std::string& dir = "/usr/share/edict");
