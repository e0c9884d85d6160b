/*
 * Converts numbers both ways: values into katakana words, and written numerals into values. For
 * speech, number_kana() splits a value into groups of four digits, group_words() names the places
 * of each, and the last word is kept apart from the rest. For reading, numeral_value() tries three
 * parsers in turn, two of which share next_token(). The public functions write their result only
 * on success, and NUMBER_KANA_LIMIT bounds both directions.
 */
#include "readings/number_kana.h"

#include <array>
#include <vector>

namespace {

// The words of one digit at each place of a group of four, with their sound changes.
constexpr std::array<const char*, 10> ONES = {"",   "イチ", "ニ",   "サン", "ヨン",
                                              "ゴ", "ロク", "ナナ", "ハチ", "キュウ"};
constexpr std::array<const char*, 10> TENS = {
    "",         "ジュウ",     "ニジュウ",   "サンジュウ", "ヨンジュウ",
    "ゴジュウ", "ロクジュウ", "ナナジュウ", "ハチジュウ", "キュウジュウ"};
constexpr std::array<const char*, 10> HUNDREDS = {
    "",         "ヒャク",     "ニヒャク",   "サンビャク", "ヨンヒャク",
    "ゴヒャク", "ロッピャク", "ナナヒャク", "ハッピャク", "キュウヒャク"};
constexpr std::array<const char*, 10> THOUSANDS = {"",         "セン",      "ニセン",   "サンゼン",
                                                   "ヨンセン", "ゴセン",    "ロクセン", "ナナセン",
                                                   "ハッセン", "キュウセン"};

struct BigUnit {
  uint64_t size;
  const char* kana;
  NumberEnd end;
};

// Largest first, since number_kana() divides what is left by each in turn. Below the limit each
// quotient then stays at 9999 or less, as group_words() needs.
constexpr BigUnit BIG_UNITS[] = {
    {.size = 1'000'000'000'000ULL, .kana = "チョウ", .end = NumberEnd::CHOU},
    {.size = 100'000'000ULL, .kana = "オク", .end = NumberEnd::OKU},
    {.size = 10'000ULL, .kana = "マン", .end = NumberEnd::MAN},
};

struct Word {
  std::string kana;
  NumberEnd end;
};

// Relies on ZERO to NINE being consecutive in NumberEnd, so that 4 gives FOUR.
NumberEnd digit_end(uint64_t digit) {
  return static_cast<NumberEnd>(static_cast<int>(NumberEnd::ZERO) + static_cast<int>(digit));
}

// The words of 1 to 9999, one for each place that is not zero.
void group_words(uint64_t group, std::vector<Word>& words) {
  // Each quotient indexes a table of ten words, so the group must not pass 9999. 1004 splits into
  // 1, 0, 0 and 4, and says セン and ヨン.
  const uint64_t thousands = group / 1000, hundreds = group / 100 % 10, tens = group / 10 % 10,
                 ones = group % 10;
  if (thousands) words.push_back({THOUSANDS[thousands], NumberEnd::THOUSAND});
  if (hundreds) words.push_back({HUNDREDS[hundreds], NumberEnd::HUNDRED});
  if (tens) words.push_back({TENS[tens], NumberEnd::TEN});
  if (ones) words.push_back({ONES[ones], digit_end(ones)});
}

struct Numeral {
  const char* text;
  uint64_t value;  // a digit, or the size of a unit
};

constexpr Numeral KANJI_NUMERALS[] = {
    {.text = "〇", .value = 0},
    {.text = "一", .value = 1},
    {.text = "二", .value = 2},
    {.text = "三", .value = 3},
    {.text = "四", .value = 4},
    {.text = "五", .value = 5},
    {.text = "六", .value = 6},
    {.text = "七", .value = 7},
    {.text = "八", .value = 8},
    {.text = "九", .value = 9},
    {.text = "十", .value = 10},
    {.text = "百", .value = 100},
    {.text = "千", .value = 1000},
    {.text = "万", .value = 10'000ULL},
    {.text = "億", .value = 100'000'000ULL},
    {.text = "兆", .value = 1'000'000'000'000ULL},
};

// One numeral of a number: a kanji numeral, or a run of ASCII digits (with commas).
struct Token {
  uint64_t value = 0;
  // A 10 written in ASCII digits is a plain number, not a unit: only the kanji 十 multiplies what
  // stands before it.
  bool unit = false;   // 十 and above, as a kanji
  bool ascii = false;  // written in digits
};

// The numeral that starts at text[*pos], moving past it; false when there is none.
bool next_token(std::string_view text, size_t* pos, Token* token) {
  size_t end = *pos;
  while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == ',')) ++end;
  if (end > *pos) {
    *token = {.value = 0, .unit = false, .ascii = true};
    // A run with misplaced commas or too large a value fails as a whole, and *pos stays where it
    // was.
    if (!digits_value(text.substr(*pos, end - *pos), &token->value)) return false;
    *pos = end;
    return true;
  }
  for (const Numeral& n : KANJI_NUMERALS) {
    if (text.substr(*pos).starts_with(n.text)) {
      *pos += std::string_view(n.text).size();
      *token = {.value = n.value, .unit = n.value > 9, .ascii = false};
      return true;
    }
  }
  return false;
}

// 二〇〇六: each numeral a kanji digit.
bool positional_value(std::string_view text, uint64_t* value) {
  uint64_t v = 0;
  Token t;
  for (size_t pos = 0; pos < text.size();) {
    // Units and ASCII digits are left to the other two parsers, so 二千六 stops here at 千.
    if (!next_token(text, &pos, &t) || t.unit || t.ascii) return false;
    v = v * 10 + t.value;
    // Checked after every digit: v stays below 10^16, so the next multiplication by ten cannot
    // overflow 64 bits.
    if (v >= NUMBER_KANA_LIMIT) return false;
  }
  *value = v;
  return true;
}

// 一万二千三百四十五, 3万5000: numbers before the units they multiply.
bool unit_value(std::string_view text, uint64_t* value) {
  // `number` waits for its unit, `section` sums the group below 万, and `total` holds the groups
  // already multiplied. In 一万二千三百四十五, 万 moves 1 into total as 10000, 二千三百四十 builds a section of
  // 2340, and the 5 still pending is added at the end: 12345.
  uint64_t total = 0, section = 0, number = 0;
  bool pending = false;  // `number` is not yet multiplied
  Token t;
  for (size_t pos = 0; pos < text.size();) {
    if (!next_token(text, &pos, &t)) return false;
    if (!t.unit) {
      if (pending) return false;  // two numbers in a row: not this way of writing
      number = t.value;
      pending = true;
    } else if (t.value <= 1000) {
      // 十, 百 and 千 take a single digit from 1 to 9 before them, or nothing, which counts as one: 百
      // is 100.
      if (pending && (number == 0 || number > 9)) return false;
      section += (pending ? number : 1) * t.value;
      pending = false;
    } else {
      // 万, 億 and 兆 multiply the whole section with its pending digit: in 三十五万 that is 30 + 5. A
      // bare 万 has nothing to multiply and is refused, and so is the 兆 of 一万兆, because 万 has
      // already emptied the section.
      const uint64_t s = section + (pending ? number : 0);
      if (s == 0 || s > 9999) return false;
      total += s * t.value;
      section = 0;
      pending = false;
    }
    // With s at most 9999 and the largest unit 10^12, one step adds less than 10^16 to a total
    // that was below it, so the sum fits before it is tested here.
    if (total >= NUMBER_KANA_LIMIT || section > 9999) return false;
  }
  // What follows the last big unit: the 5000 of 3万5000 is still pending here.
  total += section + (pending ? number : 0);
  if (total >= NUMBER_KANA_LIMIT) return false;
  *value = total;
  return true;
}

}  // namespace

bool number_kana(uint64_t value, NumberKana* out) {
  if (value >= NUMBER_KANA_LIMIT) return false;
  std::vector<Word> words;
  // Zero has no place to name, and without this word the list would be empty when back() is called
  // below.
  if (value == 0) words.push_back({"ゼロ", NumberEnd::ZERO});
  uint64_t rest = value;
  for (const BigUnit& unit : BIG_UNITS) {
    const uint64_t group = rest / unit.size;
    rest %= unit.size;
    // An empty group leaves out its unit as well: 100020003 has one 億 and two 万, but 100000003
    // goes from オク straight to サン.
    if (!group) continue;
    group_words(group, words);
    // 1兆, 8兆 and 10兆 double the sound before チョウ.
    if (unit.end == NumberEnd::CHOU) words.back().kana = number_word_doubled(words.back().kana);
    words.push_back({unit.kana, unit.end});
  }
  if (rest) group_words(rest, words);
  *out = NumberKana{};
  // Every word but the last goes into head, so 30000 gives サン and マン.
  for (size_t i = 0; i + 1 < words.size(); ++i) out->head += words[i].kana;
  out->last = words.back().kana;
  out->end = words.back().end;
  return true;
}

std::string number_in_kana(uint64_t value) {
  NumberKana said;
  return number_kana(value, &said) ? said.head + said.last : std::string();
}

bool digits_value(std::string_view text, uint64_t* value) {
  uint64_t v = 0;
  // Digits since the last comma, or since the start while `grouped` is false.
  size_t digits_in_group = 0;
  bool grouped = false;
  for (const char c : text) {
    if (c == ',') {
      // Groups after a comma are of three digits; the first is of one to three.
      if (digits_in_group == 0 || (grouped ? digits_in_group != 3 : digits_in_group > 3))
        return false;
      grouped = true;
      digits_in_group = 0;
      continue;
    }
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
    if (v >= NUMBER_KANA_LIMIT) return false;
    ++digits_in_group;
  }
  // The last group has no comma after it to check it, so it is checked here: 1,00 and 1, are
  // refused, as is empty text.
  if (digits_in_group == 0 || (grouped && digits_in_group != 3)) return false;
  *value = v;
  return true;
}

bool numeral_value(std::string_view utf8, uint64_t* value) {
  if (utf8.empty()) return false;
  // Each parser must take the whole text and leaves *value alone when it fails, so the next one
  // starts afresh. 二〇〇六 needs the second, as unit_value() refuses two numbers in a row.
  return digits_value(utf8, value) || positional_value(utf8, value) || unit_value(utf8, value);
}

// Looks at the characters alone, not at their order, so true does not promise a value: 万 passes
// here but numeral_value() refuses it.
bool numeral_chars(std::string_view utf8) {
  if (utf8.empty()) return false;
  for (size_t pos = 0; pos < utf8.size();) {
    if ((utf8[pos] >= '0' && utf8[pos] <= '9') || utf8[pos] == ',') {
      ++pos;
      continue;
    }
    const size_t before = pos;
    for (const Numeral& n : KANJI_NUMERALS) {
      if (utf8.substr(pos).starts_with(n.text)) {
        pos += std::string_view(n.text).size();
        break;
      }
    }
    // No numeral matched, so pos has not moved; going on would loop forever.
    if (pos == before) return false;
  }
  return true;
}

std::string number_word_doubled(const std::string& word) {
  // Tested with the whole ジュウ, because キュウ ends in ウ too and must stay as it is.
  if (word.ends_with("ジュウ"))
    return word.substr(0, word.size() - std::string_view("ウ").size()) + "ッ";
  // ク and チ take the same number of bytes in UTF-8, so one length cuts either: ロク becomes ロッ, イチ
  // イッ.
  if (word.ends_with("ク") || word.ends_with("チ"))
    return word.substr(0, word.size() - std::string_view("ク").size()) + "ッ";
  return word;
}
