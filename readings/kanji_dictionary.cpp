#include "readings/kanji_dictionary.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <utility>

#include "readings/common_words.h"
#include "readings/euc_jp.h"
#include "readings/kana_letters.h"
#include "readings/mapped_file.h"
#include "text/utf8.h"

namespace {

// One kanji as read from its line of kanjidic.
struct KanjidicEntry {
  char32_t code = 0;
  size_t slot = JIS_NO_SLOT;
  KanjiInfo info;
  std::vector<std::string> stems;  // kun readings without their okurigana
};

// The fields of a kanjidic line that split the readings from what follows: the name
// readings (T1) and the radical's names (T2), then the meanings in braces.
bool ends_readings(std::string_view field) {
  return field == "T1" || field == "T2" || field.front() == '{';
}

void add_once(std::vector<std::string>* list, std::string s) {
  if (!s.empty() && std::find(list->begin(), list->end(), s) == list->end())
    list->push_back(std::move(s));
}

template <typename Number>
bool parse_number(std::string_view digits, int base, Number* out) {
  if (digits.empty()) return false;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), *out, base);
  return ec == std::errc() && end == digits.data() + digits.size();
}

// A reading field: kana, with '.' before the okurigana of a kun reading and '-' where it
// is a prefix or suffix. Katakana are on readings, hiragana kun readings. False when the
// field holds anything else.
bool take_reading(std::string_view field, KanjidicEntry* e) {
  std::string whole;
  std::string stem;
  bool katakana = false;
  bool in_okurigana = false;
  size_t pos = 0;
  while (pos < field.size()) {
    const EucChar ch = next_euc_char(field, &pos);
    if (ch.kind == EucChar::ASCII && ch.code == '.') {
      in_okurigana = true;
      continue;
    }
    if (ch.kind == EucChar::ASCII && ch.code == '-') continue;
    const char32_t kana = ch.kind == EucChar::JIS ? kana_of_jis(ch.code) : 0;
    if (kana == 0) return false;
    katakana = katakana || is_katakana(kana);
    std::string utf8;
    utf8_append(utf8, kana);
    whole += utf8;
    if (!in_okurigana) stem += utf8;
  }
  if (whole.empty()) return false;
  if (katakana) {
    add_once(&e->info.on, whole);
  } else {
    add_once(&e->info.kun, whole);
    add_once(&e->stems, stem);
  }
  return true;
}

// The fields after the kanji, its JIS code and its code point.
void take_fields(std::string_view rest, KanjidicEntry* e) {
  bool in_readings = true;
  while (!rest.empty() && in_readings) {
    const size_t space = rest.find(' ');
    const std::string_view field = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    if (field.empty()) continue;
    if (ends_readings(field)) {
      in_readings = false;
    } else if (field[0] == 'F' && e->info.frequency == 0) {
      if (!parse_number(field.substr(1), 10, &e->info.frequency)) e->info.frequency = 0;
    } else if (static_cast<unsigned char>(field[0]) >= 0x80 || field[0] == '-') {
      take_reading(field, e);
    }
  }
}

// A line of kanjidic: "KANJI JIS Uhex fields...". False for a comment or a line that is
// not in that form.
bool parse_kanjidic_line(std::string_view line, KanjidicEntry* e) {
  if (line.empty() || line[0] == '#') return false;
  std::string_view field[3];
  for (std::string_view& f : field) {
    const size_t space = line.find(' ');
    if (space == std::string_view::npos) return false;
    f = line.substr(0, space);
    line = line.substr(space + 1);
  }
  unsigned jis = 0;
  uint32_t code = 0;
  if (!parse_number(field[1], 16, &jis) || field[2].size() < 2 || field[2][0] != 'U' ||
      !parse_number(field[2].substr(1), 16, &code))
    return false;
  if (code < 0x80 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  *e = KanjidicEntry();
  e->code = code;
  e->slot = jis_slot(jis);
  take_fields(line, e);
  return true;
}

std::vector<KanjidicEntry> parse_kanjidic(std::string_view bytes) {
  std::vector<KanjidicEntry> entries;
  size_t pos = 0;
  KanjidicEntry e;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    if (parse_kanjidic_line(bytes.substr(pos, end - pos), &e)) entries.push_back(std::move(e));
    pos = end + 1;
  }
  // By code point, for find(); a kanji given twice keeps its first line.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const KanjidicEntry& a, const KanjidicEntry& b) { return a.code < b.code; });
  entries.erase(
      std::unique(entries.begin(), entries.end(),
                  [](const KanjidicEntry& a, const KanjidicEntry& b) { return a.code == b.code; }),
      entries.end());
  return entries;
}

// What the choice of words knows of each kanji, and the kanji of each JIS slot.
std::vector<KanjiReadingSet> reading_sets(const std::vector<KanjidicEntry>& entries,
                                          std::vector<int>* kanji_of_slot) {
  kanji_of_slot->assign(JIS_SLOTS, -1);
  std::vector<KanjiReadingSet> sets;
  sets.reserve(entries.size());
  for (const KanjidicEntry& e : entries) {
    if (e.slot != JIS_NO_SLOT && (*kanji_of_slot)[e.slot] < 0)
      (*kanji_of_slot)[e.slot] = static_cast<int>(sets.size());
    KanjiReadingSet s;
    s.kun = e.info.kun;
    for (const std::string& on : e.info.on) add_once(&s.readings, hiragana_of(on));
    for (const std::string& stem : e.stems) add_once(&s.readings, stem);
    s.frequency = e.info.frequency;
    s.code = e.code;
    sets.push_back(std::move(s));
  }
  return sets;
}

class LoadedKanjiDictionary final : public KanjiDictionary {
 public:
  explicit LoadedKanjiDictionary(std::vector<KanjidicEntry> entries) {
    codes_.reserve(entries.size());
    infos_.reserve(entries.size());
    for (KanjidicEntry& e : entries) {
      codes_.push_back(e.code);
      infos_.push_back(std::move(e.info));
    }
  }

  const KanjiInfo* find(char32_t kanji) const override {
    const auto it = std::lower_bound(codes_.begin(), codes_.end(), kanji);
    if (it == codes_.end() || *it != kanji) return nullptr;
    return &infos_[static_cast<size_t>(it - codes_.begin())];
  }

 private:
  std::vector<char32_t> codes_;  // ascending
  std::vector<KanjiInfo> infos_;
};

}  // namespace

std::string kanji_reading_alone(const KanjiInfo& kanji) {
  if (!kanji.alone.empty()) return kanji.alone;
  if (!kanji.on.empty()) return hiragana_of(kanji.on.front());
  if (!kanji.kun.empty()) return kanji.kun.front();
  return "";
}

std::unique_ptr<KanjiDictionary> load_kanji_dictionary(std::string* error, const std::string& dir) {
  std::vector<KanjidicEntry> entries;
  {
    std::string why;
    const MappedFile kanjidic(dir + "/kanjidic", &why);
    if (!kanjidic.ok()) {
      if (error) *error = "cannot read the kanji list " + why + " (the kanjidic package has it)";
      return nullptr;
    }
    entries = parse_kanjidic(kanjidic.bytes());
    if (entries.empty()) {
      if (error) *error = "no kanji in " + dir + "/kanjidic";
      return nullptr;
    }
  }
  const MappedFile edict(dir + "/edict", nullptr);
  if (edict.ok()) {
    std::vector<int> kanji_of_slot;
    const std::vector<KanjiReadingSet> sets = reading_sets(entries, &kanji_of_slot);
    std::vector<CommonWord> words = choose_common_words(edict.bytes(), sets, kanji_of_slot);
    for (size_t k = 0; k < entries.size(); ++k) {
      entries[k].info.word = std::move(words[k].word);
      entries[k].info.part = std::move(words[k].part);
      entries[k].info.alone = std::move(words[k].alone);
    }
  }
  return std::make_unique<LoadedKanjiDictionary>(std::move(entries));
}
