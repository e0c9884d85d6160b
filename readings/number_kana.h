// Numbers said in katakana, for a number whose sound a counter after it changes (1件 is
// イッケン, 3本 サンボン, 4時 ヨジ): the number is then written out in kana, and its last
// word is what the counter changes.
//
// A number is said in the words of 万, 億 and 兆 with the usual sound changes inside it
// (300 サンビャク, 600 ロッピャク, 3000 サンゼン, 8000 ハッセン, 1兆 イッチョウ); 1 before
// 十, 百 and 千 is not said (10 ジュウ, 100 ヒャク, 1000 セン), 4 is ヨン and 7 ナナ.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What a number's last word is: a digit, a digit with 十, 百 or 千, or 万, 億, 兆.
enum class NumberEnd {
  ZERO,
  ONE,
  TWO,
  THREE,
  FOUR,
  FIVE,
  SIX,
  SEVEN,
  EIGHT,
  NINE,
  TEN,
  HUNDRED,
  THOUSAND,
  MAN,
  OKU,
  CHOU,
};

struct NumberKana {
  std::string head;  // the words before the last one: ニジュウ of 21, "" of 300
  std::string last;  // the last word: イチ of 21, ニジュウ of 20, サンビャク of 300
  NumberEnd end = NumberEnd::ZERO;
};

// Numbers from 0 to 9999兆 are said; NUMBER_KANA_LIMIT (10^16) and above are not.
constexpr uint64_t NUMBER_KANA_LIMIT = 10'000'000'000'000'000ULL;

// `value` in katakana (0 is ゼロ); false when it is not below NUMBER_KANA_LIMIT.
bool number_kana(uint64_t value, NumberKana* out);

// `value` said alone, in katakana (ニジュウイチ); "" when it is not below NUMBER_KANA_LIMIT.
// How every number of the readings is said, in text and in the character mode alike.
std::string number_in_kana(uint64_t value);

// The value of ASCII digits, alone (0012) or in groups of three after commas (1,000);
// false for anything else or a value not below NUMBER_KANA_LIMIT.
bool digits_value(std::string_view text, uint64_t* value);

// The value of a number in kanji numerals, written digit by digit (二〇〇六) or with
// 十, 百, 千, 万, 億 and 兆 (二千六, 三十五, 一万二千), or in digits with those units (3万,
// 1兆5000億, 1,000万), or in digits alone as digits_value() takes them; false for anything
// else or a value not below NUMBER_KANA_LIMIT.
bool numeral_value(std::string_view utf8, uint64_t* value);

// True when `utf8` is written in numerals alone: kanji numerals (units included, as 万),
// ASCII digits and commas; what a number of numeral_value() is made of.
bool numeral_chars(std::string_view utf8);

// The last word as it is said before a counter that doubles its first sound (促音):
// イチ イッ, ロク ロッ, ハチ ハッ, ジュウ ジュッ, ヒャク ヒャッ (サンビャク サンビャッ,
// ロッピャク ロッピャッ). Other words are given back as they are.
std::string number_word_doubled(const std::string& word);
