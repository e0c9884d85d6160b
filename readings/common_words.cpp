#include "readings/common_words.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

#include "readings/euc_jp.h"
#include "readings/kana_letters.h"
#include "text/utf8.h"

namespace {

// What ends the line of a common word: its last field is (P).
constexpr std::string_view COMMON_MARK = "/(P)/";
// The written forms that can be candidates: two kanji, or one kanji with a few kana (the
// okurigana of a verb or an adjective: 会う, 新しい; a prefix: お茶).
constexpr size_t WORD_KANJI = 2;
constexpr size_t WORD_KANA = 3;

// The sound changes of a later character of a compound: its first kana voiced (rendaku).
struct Voicing {
  char32_t plain;
  char32_t voiced;
  char32_t half_voiced;  // 0 when there is none
};
constexpr Voicing VOICINGS[] = {
    {U'か', U'が', 0},     {U'き', U'ぎ', 0},     {U'く', U'ぐ', 0},     {U'け', U'げ', 0},
    {U'こ', U'ご', 0},     {U'さ', U'ざ', 0},     {U'し', U'じ', 0},     {U'す', U'ず', 0},
    {U'せ', U'ぜ', 0},     {U'そ', U'ぞ', 0},     {U'た', U'だ', 0},     {U'ち', U'ぢ', 0},
    {U'つ', U'づ', 0},     {U'て', U'で', 0},     {U'と', U'ど', 0},     {U'は', U'ば', U'ぱ'},
    {U'ひ', U'び', U'ぴ'}, {U'ふ', U'ぶ', U'ぷ'}, {U'へ', U'べ', U'ぺ'}, {U'ほ', U'ぼ', U'ぽ'},
};
// The last kana of an earlier character that a following sound cuts to っ (sokuon).
constexpr char32_t CUT_TO_SOKUON[] = {U'つ', U'く', U'ち', U'き'};
constexpr char32_t SOKUON = U'っ';

// The kanji numerals, passed over as the other kanji of a compound.
constexpr char32_t NUMBER_KANJI[] = {U'一', U'二', U'三', U'四', U'五', U'六', U'七', U'八',
                                     U'九', U'十', U'百', U'千', U'万', U'億', U'兆'};

bool is_number(char32_t kanji) {
  return std::find(std::begin(NUMBER_KANJI), std::end(NUMBER_KANJI), kanji) !=
         std::end(NUMBER_KANJI);
}

// The order of the kinds of candidate (see the header).
enum class Kind { ALONE, WITH_RANKED_KANJI, WITH_KANA, WITH_UNRANKED_KANJI };

struct Candidate {
  size_t kanji;
  Kind kind;
  int rank;  // the other kanji's frequency rank (WITH_RANKED_KANJI), the kun reading's
             // place among the kanji's (ALONE), else 0
  std::u32string word;
  std::u32string part;
};

// One character of a word's written form: a kanji of the dictionary, or a kana.
struct WordChar {
  int kanji;            // index into the kanji, or -1 for a kana
  std::u32string kana;  // the kana in hiragana, when kanji is -1
};

// The kanji's readings as code points, for matching against word readings.
using Readings = std::vector<std::u32string>;

std::u32string to_u32(std::string_view utf8) {
  std::u32string out;
  size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t c = utf8_decode(utf8, &pos);
    if (c != UTF8_BROKEN) out += c;
  }
  return out;
}

std::string to_utf8(const std::u32string& s) {
  std::string out;
  for (const char32_t c : s) utf8_append(out, c);
  return out;
}

// The kana of EUC-JP bytes in hiragana, or false when they hold anything but kana.
bool kana_of_euc(std::string_view euc, std::u32string* out) {
  out->clear();
  size_t pos = 0;
  while (pos < euc.size()) {
    const EucChar ch = next_euc_char(euc, &pos);
    const char32_t kana = ch.kind == EucChar::JIS ? kana_of_jis(ch.code) : 0;
    if (kana == 0) return false;
    *out += hiragana_of(kana);
  }
  return !out->empty();
}

// The written form of a word as characters, or false when it is not one of the forms of
// WORD_KANJI and WORD_KANA, or holds anything but kanji of the dictionary and kana.
bool word_chars(std::string_view head, const std::vector<int>& kanji_of_slot,
                std::vector<WordChar>* out) {
  out->clear();
  size_t kanji_count = 0;
  size_t pos = 0;
  while (pos < head.size()) {
    if (out->size() == 1 + WORD_KANA) return false;
    const EucChar ch = next_euc_char(head, &pos);
    if (ch.kind != EucChar::JIS) return false;
    const size_t slot = jis_slot(ch.code);
    const int kanji = slot < kanji_of_slot.size() ? kanji_of_slot[slot] : -1;
    const char32_t kana = kana_of_jis(ch.code);
    if (kanji >= 0) {
      out->push_back({kanji, {}});
      ++kanji_count;
    } else if (kana != 0 && kana != U'ー') {
      out->push_back({-1, std::u32string(1, hiragana_of(kana))});
    } else {
      return false;
    }
  }
  return kanji_count == 1 || (kanji_count == WORD_KANJI && out->size() == WORD_KANJI);
}

// The forms a reading takes as character `i` of `n` in a compound.
void add_forms(const std::u32string& r, size_t i, size_t n, std::vector<std::u32string>* forms) {
  const size_t first = forms->size();
  forms->push_back(r);
  if (i > 0) {
    for (const Voicing& v : VOICINGS) {
      if (r[0] != v.plain) continue;
      forms->push_back(v.voiced + r.substr(1));
      if (v.half_voiced) forms->push_back(v.half_voiced + r.substr(1));
    }
  }
  if (i + 1 < n) {
    const size_t last = forms->size();
    for (size_t k = first; k < last; ++k) {
      const std::u32string& f = (*forms)[k];
      if (f.size() > 1 && std::find(std::begin(CUT_TO_SOKUON), std::end(CUT_TO_SOKUON), f.back()) !=
                              std::end(CUT_TO_SOKUON))
        forms->push_back(f.substr(0, f.size() - 1) + SOKUON);
    }
  }
}

// Splits `reading` among the characters from `i` on, each taking one of its forms; the
// first split found, in the order of the readings, is kept in `parts`.
bool split_from(const std::vector<WordChar>& chars, const std::vector<Readings>& readings, size_t i,
                std::u32string_view reading, std::vector<std::u32string>* parts) {
  if (i == chars.size()) return reading.empty();
  std::vector<std::u32string> forms;
  if (chars[i].kanji < 0) {
    forms.push_back(chars[i].kana);
  } else {
    for (const std::u32string& r : readings[static_cast<size_t>(chars[i].kanji)])
      if (!r.empty()) add_forms(r, i, chars.size(), &forms);
  }
  for (const std::u32string& f : forms) {
    if (reading.substr(0, f.size()) != f) continue;
    parts->push_back(f);
    if (split_from(chars, readings, i + 1, reading.substr(f.size()), parts)) return true;
    parts->pop_back();
  }
  return false;
}

class Chooser {
 public:
  Chooser(const std::vector<KanjiReadingSet>& kanji, const std::vector<int>& kanji_of_slot)
      : kanji_(kanji), kanji_of_slot_(kanji_of_slot) {
    readings_.reserve(kanji.size());
    for (const KanjiReadingSet& k : kanji) {
      Readings r;
      for (const std::string& s : k.readings) r.push_back(to_u32(s));
      readings_.push_back(std::move(r));
    }
  }

  // One line of edict.
  void take_line(std::string_view line) {
    if (line.size() < COMMON_MARK.size() ||
        line.substr(line.size() - COMMON_MARK.size()) != COMMON_MARK)
      return;
    const size_t head_end = line.find(' ');
    if (head_end == std::string_view::npos || head_end == 0) return;
    const std::string_view head = line.substr(0, head_end);
    std::string_view reading_euc = head;  // a word in kana alone is its own reading
    if (line.substr(head_end, 2) == " [") {
      const size_t close = line.find(']', head_end);
      if (close == std::string_view::npos) return;
      reading_euc = line.substr(head_end + 2, close - head_end - 2);
    }
    if (!kana_of_euc(reading_euc, &reading_)) return;
    ++sounds_[reading_];
    if (reading_euc.data() != head.data() && word_chars(head, kanji_of_slot_, &chars_))
      add_candidates();
  }

  std::vector<CommonWord> choose() const {
    std::vector<const Candidate*> best(kanji_.size(), nullptr);
    std::vector<const Candidate*> alone(kanji_.size(), nullptr);
    for (const Candidate& c : candidates_) {
      if (!best[c.kanji] || before(c, *best[c.kanji])) best[c.kanji] = &c;
      if (c.kind == Kind::ALONE && (!alone[c.kanji] || c.rank < alone[c.kanji]->rank))
        alone[c.kanji] = &c;
    }
    std::vector<CommonWord> out(kanji_.size());
    for (size_t k = 0; k < best.size(); ++k) {
      if (best[k]) {
        out[k].word = to_utf8(best[k]->word);
        out[k].part = to_utf8(best[k]->part);
      }
      if (alone[k]) out[k].alone = to_utf8(alone[k]->word);
    }
    return out;
  }

 private:
  void add_candidates() {
    if (chars_.size() == 1) {
      const auto k = static_cast<size_t>(chars_[0].kanji);
      const std::vector<std::string>& kun = kanji_[k].kun;
      const auto it = std::find(kun.begin(), kun.end(), to_utf8(reading_));
      if (it != kun.end())
        candidates_.push_back(
            {k, Kind::ALONE, static_cast<int>(it - kun.begin()), reading_, reading_});
      return;
    }
    std::vector<std::u32string> parts;
    if (!split_from(chars_, readings_, 0, reading_, &parts)) return;
    const bool two_kanji =
        chars_.size() == WORD_KANJI && chars_[0].kanji >= 0 && chars_[1].kanji >= 0;
    for (size_t i = 0; i < chars_.size(); ++i) {
      if (chars_[i].kanji < 0) continue;
      Kind kind = Kind::WITH_KANA;
      int rank = 0;
      if (two_kanji) {
        const int other = chars_[1 - i].kanji;
        const KanjiReadingSet& o = kanji_[static_cast<size_t>(other)];
        if (other == chars_[i].kanji || is_number(o.code)) continue;
        kind = o.frequency > 0 ? Kind::WITH_RANKED_KANJI : Kind::WITH_UNRANKED_KANJI;
        rank = o.frequency;
      }
      candidates_.push_back({static_cast<size_t>(chars_[i].kanji), kind, rank, reading_, parts[i]});
    }
  }

  bool sounds_alike(const Candidate& c) const {
    const auto it = sounds_.find(c.word);
    return it != sounds_.end() && it->second > 1;
  }

  bool before(const Candidate& a, const Candidate& b) const {
    const bool a_alike = sounds_alike(a);
    const bool b_alike = sounds_alike(b);
    const size_t a_size = a.word.size();
    const size_t b_size = b.word.size();
    return std::tie(a_alike, a.kind, a.rank, a_size, a.word, a.part) <
           std::tie(b_alike, b.kind, b.rank, b_size, b.word, b.part);
  }

  const std::vector<KanjiReadingSet>& kanji_;
  const std::vector<int>& kanji_of_slot_;
  std::vector<Readings> readings_;
  std::vector<Candidate> candidates_;
  // How many common words have each reading.
  std::unordered_map<std::u32string, int> sounds_;
  // Scratch of the line being read.
  std::u32string reading_;
  std::vector<WordChar> chars_;
};

}  // namespace

std::vector<CommonWord> choose_common_words(std::string_view edict,
                                            const std::vector<KanjiReadingSet>& kanji,
                                            const std::vector<int>& kanji_of_slot) {
  Chooser chooser(kanji, kanji_of_slot);
  size_t pos = 0;
  while (pos < edict.size()) {
    size_t end = edict.find('\n', pos);
    if (end == std::string_view::npos) end = edict.size();
    chooser.take_line(edict.substr(pos, end - pos));
    pos = end + 1;
  }
  return chooser.choose();
}
