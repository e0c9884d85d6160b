#include "readings/kana_readings.h"

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "readings/counter_readings.h"
#include "readings/kana_letters.h"
#include "readings/kanji_chars.h"
#include "readings/mecab_library.h"
#include "readings/number_kana.h"
#include "readings/phrase_readings.h"
#include "text/utf8.h"

namespace {

// The IPA dictionary in UTF-8 as Debian installs it; used unless MECABRC names a set-up.
constexpr const char* IPADIC_UTF8_DIR = "/var/lib/mecab/dic/ipadic-utf8";

// A text is analysed in pieces of at most this many bytes, cut after a space or a
// punctuation mark where there is one, so that the analysis of any text takes a time
// in proportion to its length.
constexpr size_t PIECE_BYTES = 2048;

// A number runs over at most this many words of the analysis (1,000,000 is five; a
// number of kanji numerals is one word a character), so that a long run of digits or
// numerals is looked at a bounded number of times.
constexpr size_t NUMBER_WORDS_MAX = 40;

// Where the IPA dictionary's features keep the reading (the 8th field, counted from 0
// as 7) and the base form; an unknown word has only seven fields.
constexpr size_t FIELD_POS = 0;
constexpr size_t FIELD_POS_DETAIL = 1;
constexpr size_t FIELD_BASE = 6;
constexpr size_t FIELD_READING = 7;

// A word the dictionary is known to read one way, which tells its features are the IPA
// dictionary's.
constexpr const char* PROBE_WORD = "東京";
constexpr const char* PROBE_READING = "トウキョウ";

// The particles said otherwise than written: は of ログは is わ, へ of 画面へ is え.
struct SaidParticle {
  const char* written;
  const char* said;
};
constexpr SaidParticle SAID_PARTICLES[] = {{.written = "は", .said = "わ"},
                                           {.written = "へ", .said = "え"}};

// The marks after which a piece may end.
constexpr char32_t PIECE_BREAKS[] = {U' ',  U'\t', U'\n', U'\r', U'　', U'、',
                                     U'。', U'，', U'．', U'！', U'？'};

std::string_view feature_field(std::string_view feature, size_t index) {
  size_t start = 0;
  for (size_t i = 0; i < index; ++i) {
    const size_t comma = feature.find(',', start);
    if (comma == std::string_view::npos) return {};
    start = comma + 1;
  }
  return feature.substr(start, feature.find(',', start) - start);
}

bool holds_japanese(std::string_view utf8) {
  for (size_t pos = 0; pos < utf8.size();) {
    const char32_t c = utf8_decode(utf8, &pos);
    if (is_kana(c) || is_kanji(c)) return true;
  }
  return false;
}

// A word to be read rather than passed: one that holds a kanji, or the ヶ of 3ヶ月.
bool to_be_read(std::string_view utf8) {
  return holds_kanji(utf8) || utf8.find("ヶ") != std::string_view::npos;
}

// A reading that can be said: there is one, and it holds no kanji (々 and 〇 alone are
// symbols that the dictionary "reads" as themselves).
bool sayable(std::string_view reading) {
  return !reading.empty() && reading != "*" && !to_be_read(reading);
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The text with broken sequences dropped and NUL bytes as spaces: what MeCab is given
// is valid UTF-8 without a terminator inside it.
std::string valid_text(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) {
    const char32_t c = utf8_decode(utf8, &pos);
    if (c == UTF8_BROKEN) continue;
    utf8_append(out, c == 0 ? U' ' : c);
  }
  return out;
}

// Where the piece that starts at `start` ends: after the last break in its first
// PIECE_BYTES bytes, else at the last character that fits.
size_t piece_end(std::string_view text, size_t start) {
  if (text.size() - start <= PIECE_BYTES) return text.size();
  const size_t limit = start + PIECE_BYTES;
  size_t last_break = 0, last_char = start;
  for (size_t pos = start; pos < limit;) {
    const char32_t c = utf8_decode(text, &pos);
    if (pos > limit) break;
    last_char = pos;
    for (const char32_t b : PIECE_BREAKS)
      if (c == b) last_break = pos;
  }
  return last_break ? last_break : last_char;
}

// One word of the analysis, kept apart from MeCab's own nodes (which the next analysis
// reuses).
struct Node {
  size_t begin = 0;  // the surface, as bytes of the piece
  size_t end = 0;
  std::string feature;
};

// What the choice of a pause needs to know of a word.
struct WordClass {
  bool japanese = false;  // it holds kana or kanji (not digits, letters or symbols only)
  bool attached = false;  // a particle, an auxiliary, a suffix or a dependent word
  bool prefix = false;
  bool symbol = false;
  bool noun = false;
  bool sahen_noun = false;  // a noun that takes する (接続 of 接続する)
  bool suru = false;        // a form of する or できる
};

WordClass classify(std::string_view surface, std::string_view feature) {
  const std::string_view pos = feature_field(feature, FIELD_POS);
  const std::string_view detail = feature_field(feature, FIELD_POS_DETAIL);
  WordClass w;
  w.japanese = holds_japanese(surface);
  w.attached = pos == "助詞" || pos == "助動詞" || detail == "接尾" || detail == "非自立";
  w.prefix = pos == "接頭詞";
  w.symbol = pos == "記号";
  w.noun = pos == "名詞";
  w.sahen_noun = w.noun && detail == "サ変接続";
  const std::string_view base = feature_field(feature, FIELD_BASE);
  w.suru = pos == "動詞" && (base == "する" || base == "できる");
  return w;
}

// What a run of words of the analysis is said as.
struct Unit {
  std::string said;
  size_t next = 0;  // the node after the run
  WordClass first;
  WordClass last;
};

// A space goes before a word of content that follows a Japanese word, where the text has
// none: not before what attaches to the word before it (particles, auxiliaries,
// suffixes), nor after a prefix, nor next to symbols, digits or letters; nor inside a
// compound of nouns (感嘆符, 音声サーバ), nor between a noun and the する it takes.
bool pause_between(const WordClass& before, const WordClass& word) {
  return before.japanese && !before.prefix && !before.symbol && word.japanese && !word.attached &&
         !word.symbol && !(before.noun && word.noun) && !(before.sahen_noun && word.suru);
}

class MecabKanaReader : public KanaReader {
 public:
  MecabKanaReader(const MecabLibrary& library, mecab_t* tagger, KanjiDictionarySource kanji)
      : library_(library), tagger_(tagger), kanji_(std::move(kanji)) {}
  ~MecabKanaReader() override { library_.destroy(tagger_); }
  MecabKanaReader(const MecabKanaReader&) = delete;
  MecabKanaReader& operator=(const MecabKanaReader&) = delete;

  std::string read(std::string_view utf8) override;

 private:
  // The state carried from one word to the next, across pieces.
  struct Flow {
    bool has_before = false;
    WordClass before;
    bool after_space = false;  // the text's own whitespace came since
  };

  std::vector<Node> analyse(std::string_view piece);
  void read_piece(std::string_view piece, Flow& flow, std::string& out);
  Unit unit_at(std::string_view piece, const std::vector<Node>& nodes, size_t i);
  bool number_with_counter(std::string_view piece, const std::vector<Node>& nodes, size_t i,
                           Unit* unit);
  bool plain_number(std::string_view piece, const std::vector<Node>& nodes, size_t i, Unit* unit);
  bool phrase_at(std::string_view piece, const std::vector<Node>& nodes, size_t i, Unit* unit);
  std::string word_reading(std::string_view surface, std::string_view feature);
  std::string read_alone(std::string_view one_char);
  std::string kanjidic_reading(char32_t kanji);

  const MecabLibrary& library_;
  mecab_t* tagger_;
  KanjiDictionarySource kanji_;
};

std::vector<Node> MecabKanaReader::analyse(std::string_view piece) {
  std::vector<Node> nodes;
  const mecab_node_t* n = library_.parse_to_nodes(tagger_, piece.data(), piece.size());
  for (; n; n = n->next) {
    if (n->stat == MECAB_BOS_NODE || n->stat == MECAB_EOS_NODE || n->length == 0) continue;
    const auto begin = static_cast<size_t>(n->surface - piece.data());
    if (n->surface < piece.data() || begin + n->length > piece.size()) continue;
    nodes.push_back({.begin = begin, .end = begin + n->length, .feature = n->feature});
  }
  return nodes;
}

// The nodes from i that spell `text` whole, without space between them: the index after
// the last, or 0 when they do not.
size_t nodes_spelling(std::string_view piece, const std::vector<Node>& nodes, size_t i,
                      std::string_view text) {
  const size_t begin = nodes[i].begin, end = begin + text.size();
  if (!piece.substr(begin).starts_with(text)) return 0;
  for (size_t k = i; k < nodes.size(); ++k) {
    if (k > i && nodes[k].begin != nodes[k - 1].end) return 0;
    if (nodes[k].end == end) return k + 1;
    if (nodes[k].end > end) return 0;
  }
  return 0;
}

std::string_view surface_of(std::string_view piece, const Node& node) {
  return piece.substr(node.begin, node.end - node.begin);
}

bool touching(const std::vector<Node>& nodes, size_t a, size_t b) {
  return nodes[a].end == nodes[b].begin;
}

// A word of digits, or of kanji numerals (一, 二〇〇六, 万).
bool numeral_word(std::string_view piece, const Node& node) {
  const std::string_view surface = surface_of(piece, node);
  return all_digits(surface) ||
         (feature_field(node.feature, FIELD_POS_DETAIL) == "数" && numeral_chars(surface));
}

// The end of a number that starts at node i (digits with commas between groups, kanji
// numerals, digits with kanji units), 0 when none starts there or it is part of a longer
// one (a decimal, as 1.5).
size_t number_end(std::string_view piece, const std::vector<Node>& nodes, size_t i) {
  const auto mark = [&](size_t k) {
    const std::string_view s = surface_of(piece, nodes[k]);
    return s == "," || s == ".";
  };
  if (!numeral_word(piece, nodes[i]) || (i > 0 && touching(nodes, i - 1, i) && mark(i - 1)))
    return 0;
  size_t k = i + 1;
  while (k < nodes.size() && k - i < NUMBER_WORDS_MAX && touching(nodes, k - 1, k)) {
    if (numeral_word(piece, nodes[k])) {
      ++k;
    } else if (mark(k) && k + 1 < nodes.size() && touching(nodes, k, k + 1) &&
               all_digits(surface_of(piece, nodes[k + 1]))) {
      if (surface_of(piece, nodes[k]) == ".") return 0;
      k += 2;
    } else {
      break;
    }
  }
  return k;
}

bool MecabKanaReader::number_with_counter(std::string_view piece, const std::vector<Node>& nodes,
                                          size_t i, Unit* unit) {
  const size_t k = number_end(piece, nodes, i);
  if (k == 0 || k >= nodes.size() || !touching(nodes, k - 1, k)) return false;
  const std::string_view number = piece.substr(nodes[i].begin, nodes[k - 1].end - nodes[i].begin);
  uint64_t value = 0;
  if (!numeral_value(number, &value)) return false;
  const Counter* best = nullptr;
  size_t best_next = 0;
  for (const Counter& c : counters()) {
    const size_t next = nodes_spelling(piece, nodes, k, c.text);
    if (next && (!best || std::string_view(c.text).size() > std::string_view(best->text).size())) {
      best = &c;
      best_next = next;
    }
  }
  if (!best || !counter_reading(value, *best, &unit->said)) return false;
  unit->next = best_next;
  // A number with its counter is a word of its own, not part of a compound before it
  // (5月10日 ゴガツ トオカ).
  unit->first = classify(unit->said, nodes[i].feature);
  unit->first.attached = false;
  unit->first.noun = false;
  unit->last = classify(unit->said, nodes[best_next - 1].feature);
  return true;
}

// The word of node `k` when it touches node `to` or stands one blank from it.
bool near_word(std::string_view piece, const std::vector<Node>& nodes, size_t k, size_t to,
               std::string_view* word) {
  const Node& first = nodes[std::min(k, to)];
  const Node& second = nodes[std::max(k, to)];
  const size_t gap = second.begin - first.end;
  if (gap > 1 || (gap == 1 && piece[first.end] != ' ')) return false;
  *word = surface_of(piece, nodes[k]);
  return true;
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A number written in ASCII digits (with 万, 億, 兆 after them: 3万) that no counter
// follows, said in katakana, since the stock voice says 4 as シ and 100 as イチヒャク. Left
// as written: a code (letters right before it, or a Latin word a blank before: A0012,
// PC98, PC 9801), a part of a longer written number (digits a blank away on either side:
// 03 1234 5678), a number written with a leading zero (0120), a decimal (number_end()
// takes none) and a number too large to say.
bool MecabKanaReader::plain_number(std::string_view piece, const std::vector<Node>& nodes, size_t i,
                                   Unit* unit) {
  const size_t k = number_end(piece, nodes, i);
  if (k == 0) return false;
  const std::string_view number = piece.substr(nodes[i].begin, nodes[k - 1].end - nodes[i].begin);
  uint64_t value = 0;
  if (!(number[0] >= '0' && number[0] <= '9') || !numeral_value(number, &value)) return false;
  if (number[0] == '0' && number.size() > 1 && number[1] >= '0' && number[1] <= '9') return false;
  std::string_view word;
  if (i > 0 && near_word(piece, nodes, i - 1, i, &word) &&
      (is_ascii_letter(word.back()) || all_digits(word)))
    return false;
  if (k < nodes.size() && !touching(nodes, k - 1, k) && near_word(piece, nodes, k, k - 1, &word) &&
      all_digits(word))
    return false;
  unit->said = number_in_kana(value);
  unit->next = k;
  // Spaced as the digits were: a number is no Japanese word to pause around.
  unit->first = classify(surface_of(piece, nodes[i]), nodes[i].feature);
  unit->last = classify(surface_of(piece, nodes[k - 1]), nodes[k - 1].feature);
  return true;
}

bool MecabKanaReader::phrase_at(std::string_view piece, const std::vector<Node>& nodes, size_t i,
                                Unit* unit) {
  const PhraseReading* best = nullptr;
  size_t best_next = 0;
  for (const PhraseReading& p : phrase_readings()) {
    const size_t next = nodes_spelling(piece, nodes, i, p.text);
    if (!next || (best && std::string_view(p.text).size() <= std::string_view(best->text).size()))
      continue;
    if (p.misread) {
      std::string read;
      for (size_t k = i; k < next; ++k) read += feature_field(nodes[k].feature, FIELD_READING);
      if (read != p.misread) continue;
    }
    best = &p;
    best_next = next;
  }
  if (!best) return false;
  unit->said = best->kana;
  unit->next = best_next;
  unit->first = classify(surface_of(piece, nodes[i]), nodes[i].feature);
  unit->last = classify(surface_of(piece, nodes[best_next - 1]), nodes[best_next - 1].feature);
  return true;
}

// A kanji (or ヶ) read as a word of its own; "" when the dictionary has no reading for it.
std::string MecabKanaReader::read_alone(std::string_view one_char) {
  std::string said;
  for (const Node& node : analyse(one_char)) {
    const std::string_view reading = feature_field(node.feature, FIELD_READING);
    if (!sayable(reading)) return "";
    said += reading;
  }
  return said;
}

// A kanji read as kanjidic reads it alone; "" without the dictionary or the kanji in it.
std::string MecabKanaReader::kanjidic_reading(char32_t kanji) {
  const KanjiDictionary* dictionary = kanji_ ? kanji_() : nullptr;
  const KanjiInfo* info = dictionary ? dictionary->find(kanji) : nullptr;
  return info ? katakana_of(kanji_reading_alone(*info)) : "";
}

// A word that holds a kanji, read: its reading, else each kanji of it alone (the rest of
// it as written), a kanji the analysis cannot read even so as kanjidic reads it, else
// dropped.
std::string MecabKanaReader::word_reading(std::string_view surface, std::string_view feature) {
  const std::string_view reading = feature_field(feature, FIELD_READING);
  if (sayable(reading)) return std::string(reading);
  std::string said;
  for (size_t pos = 0; pos < surface.size();) {
    const size_t start = pos;
    const char32_t c = utf8_decode(surface, &pos);
    const std::string_view one = surface.substr(start, pos - start);
    if (!is_kanji(c) && one != "ヶ") {
      said += one;
      continue;
    }
    const std::string alone = read_alone(one);
    said += alone.empty() && is_kanji(c) ? kanjidic_reading(c) : alone;
  }
  return said;
}

Unit MecabKanaReader::unit_at(std::string_view piece, const std::vector<Node>& nodes, size_t i) {
  Unit unit;
  if (number_with_counter(piece, nodes, i, &unit) || plain_number(piece, nodes, i, &unit) ||
      phrase_at(piece, nodes, i, &unit))
    return unit;
  const std::string_view surface = surface_of(piece, nodes[i]);
  const std::string_view feature = nodes[i].feature;
  unit.next = i + 1;
  unit.first = unit.last = classify(surface, feature);
  if (to_be_read(surface)) {
    unit.said = word_reading(surface, feature);
    return unit;
  }
  unit.said = surface;
  if (feature_field(feature, FIELD_POS) == "助詞")
    for (const SaidParticle& p : SAID_PARTICLES)
      if (surface == p.written) unit.said = p.said;
  return unit;
}

void MecabKanaReader::read_piece(std::string_view piece, Flow& flow, std::string& out) {
  const std::vector<Node> nodes = analyse(piece);
  size_t done = 0;  // bytes of the piece said so far
  for (size_t i = 0; i < nodes.size();) {
    // MeCab leaves out the whitespace before a word (rlength - length bytes before its
    // surface): it is what lies between the words, said as it is.
    if (nodes[i].begin > done) {
      out.append(piece.substr(done, nodes[i].begin - done));
      flow.after_space = true;
    }
    Unit unit = unit_at(piece, nodes, i);
    if (unit.said.empty()) {  // a kanji without a reading, dropped
      done = nodes[i].end;
      ++i;
      continue;
    }
    if (flow.has_before && !flow.after_space && pause_between(flow.before, unit.first)) out += ' ';
    out += unit.said;
    flow = {.has_before = true, .before = unit.last, .after_space = false};
    done = nodes[unit.next - 1].end;
    i = unit.next;
  }
  if (done < piece.size()) {
    out.append(piece.substr(done));
    flow.after_space = true;
  }
}

std::string MecabKanaReader::read(std::string_view utf8) {
  const std::string text = valid_text(utf8);
  std::string out;
  Flow flow;
  for (size_t start = 0; start < text.size();) {
    const size_t end = piece_end(text, start);
    read_piece(std::string_view(text).substr(start, end - start), flow, out);
    start = end;
  }
  return out;
}

bool is_utf8_name(std::string_view charset) {
  std::string name;
  for (const char c : charset)
    if (c != '-' && c != '_') name += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  return name == "utf8";
}

bool is_directory(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// The dictionaries are in UTF-8 and give readings where the IPA dictionary does.
bool dictionary_fits(const MecabLibrary& library, mecab_t* tagger, std::string* error) {
  for (const mecab_dictionary_info_t* d = library.dictionary_info(tagger); d; d = d->next) {
    if (!is_utf8_name(d->charset ? d->charset : "")) {
      *error = std::string("the MeCab dictionary ") + (d->filename ? d->filename : "") + " is in " +
               (d->charset ? d->charset : "an unnamed encoding") + ", not UTF-8";
      return false;
    }
  }
  const std::string_view probe = PROBE_WORD;
  for (const mecab_node_t* n = library.parse_to_nodes(tagger, probe.data(), probe.size()); n;
       n = n->next) {
    if (n->stat == MECAB_BOS_NODE) continue;
    if (n->feature && feature_field(n->feature, FIELD_READING) == PROBE_READING) return true;
    break;
  }
  *error = "the MeCab dictionary does not give readings as the IPA dictionary does";
  return false;
}

// MeCab's message for a tagger that does not open (param.cpp(69) [ifs] no such file or
// directory: /x/dicrc), which the tagger itself does not leave.
std::string why_not_opened(const MecabLibrary& library, const std::string& args) {
  mecab_model_t* model = library.model_new(args.c_str());
  const char* reason = library.strerror(nullptr);
  std::string why = reason && *reason ? reason : "no reason given";
  if (model) library.model_destroy(model);
  return why;
}

}  // namespace

std::unique_ptr<KanaReader> open_kana_reader(std::string* error, KanjiDictionarySource kanji) {
  std::string why;
  const MecabLibrary* library = load_mecab_library(&why);
  if (!library) {
    if (error) *error = "MeCab is missing: " + why;
    return nullptr;
  }
  std::string args;
  if (!std::getenv("MECABRC") && is_directory(IPADIC_UTF8_DIR))
    args = std::string("-d ") + IPADIC_UTF8_DIR;
  mecab_t* tagger = library->create(args.c_str());
  if (!tagger) {
    if (error) *error = "MeCab cannot open its dictionary: " + why_not_opened(*library, args);
    return nullptr;
  }
  if (!dictionary_fits(*library, tagger, &why)) {
    library->destroy(tagger);
    if (error) *error = why;
    return nullptr;
  }
  return std::make_unique<MecabKanaReader>(*library, tagger, std::move(kanji));
}
