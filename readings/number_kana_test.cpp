/*
 * Checks number speech and numeral parsing against tables of cases. The first test compares whole
 * spoken numbers, the second the split into head, last word and kind of ending, and the third the
 * values of written numerals, refused forms included. Each loop prints the failing input with its
 * comparisons.
 */
#include "readings/number_kana.h"

#include <gtest/gtest.h>

namespace {

struct SaidNumber {
  uint64_t value;
  const char* kana;
};

// Covers the irregular hundreds and thousands, the silent 1 before 十, 百 and 千, skipped groups, and
// the doubled sound before チョウ. The largest value allowed fills every place of all four groups.
TEST(NumberKana, NumbersAreSaidWithTheirSoundChanges) {
  const SaidNumber cases[] = {
      {.value = 0, .kana = "ゼロ"},
      {.value = 4, .kana = "ヨン"},
      {.value = 10, .kana = "ジュウ"},
      {.value = 21, .kana = "ニジュウイチ"},
      {.value = 100, .kana = "ヒャク"},
      {.value = 300, .kana = "サンビャク"},
      {.value = 600, .kana = "ロッピャク"},
      {.value = 800, .kana = "ハッピャク"},
      {.value = 1000, .kana = "セン"},
      {.value = 3000, .kana = "サンゼン"},
      {.value = 8000, .kana = "ハッセン"},
      {.value = 1996, .kana = "センキュウヒャクキュウジュウロク"},
      {.value = 10'000, .kana = "イチマン"},
      {.value = 10'000'000, .kana = "センマン"},
      {.value = 100'020'003, .kana = "イチオクニマンサン"},
      {.value = 1'000'000'000'000, .kana = "イッチョウ"},
      {.value = 8'000'000'000'000, .kana = "ハッチョウ"},
      {.value = 10'000'000'000'000, .kana = "ジュッチョウ"},
      {.value = NUMBER_KANA_LIMIT - 1,
       .kana =
           "キュウセンキュウヒャクキュウジュウキュウチョウキュウセンキュウヒャクキュウジュウキュ"
           "ウオクキュウセンキュウヒャクキュウジュウキュウマンキュウセンキュウヒャクキュウジュウ"
           "キュウ"},
  };
  for (const SaidNumber& c : cases) {
    NumberKana said;
    // Stops the test at once on a refusal, since `said` would hold no words to compare.
    ASSERT_TRUE(number_kana(c.value, &said)) << c.value;
    EXPECT_EQ(said.head + said.last, c.kana) << c.value;
    // The plain string must agree with head and last joined, as number_in_kana() is built on
    // number_kana().
    EXPECT_EQ(number_in_kana(c.value), c.kana) << c.value;
  }
  NumberKana said;
  // The limit itself is the first value refused; the case just below it is in the table.
  EXPECT_FALSE(number_kana(NUMBER_KANA_LIMIT, &said));
  EXPECT_EQ(number_in_kana(NUMBER_KANA_LIMIT), "");
}

// A counter changes only the last word, so the split matters as much as the sound: 20 is one word
// with an empty head, while 21 is two.
TEST(NumberKana, TheLastWordIsWhatACounterChanges) {
  struct LastWord {
    uint64_t value;
    const char* head;
    const char* last;
    NumberEnd end;
  };
  const LastWord cases[] = {
      {.value = 21, .head = "ニジュウ", .last = "イチ", .end = NumberEnd::ONE},
      {.value = 20, .head = "", .last = "ニジュウ", .end = NumberEnd::TEN},
      {.value = 300, .head = "", .last = "サンビャク", .end = NumberEnd::HUNDRED},
      {.value = 1004, .head = "セン", .last = "ヨン", .end = NumberEnd::FOUR},
      {.value = 30'000, .head = "サン", .last = "マン", .end = NumberEnd::MAN},
      {.value = 0, .head = "", .last = "ゼロ", .end = NumberEnd::ZERO},
  };
  for (const LastWord& c : cases) {
    NumberKana said;
    ASSERT_TRUE(number_kana(c.value, &said));
    EXPECT_EQ(said.head, c.head) << c.value;
    EXPECT_EQ(said.last, c.last) << c.value;
    EXPECT_EQ(said.end, c.end) << c.value;
  }
  // Compound words change only at their end: ニジュウ keeps its ニ, and ロッピャク keeps the ッ it already
  // has. サン has no doubled form and comes back unchanged.
  EXPECT_EQ(number_word_doubled("イチ"), "イッ");
  EXPECT_EQ(number_word_doubled("ロク"), "ロッ");
  EXPECT_EQ(number_word_doubled("ニジュウ"), "ニジュッ");
  EXPECT_EQ(number_word_doubled("ロッピャク"), "ロッピャッ");
  EXPECT_EQ(number_word_doubled("サン"), "サン");
}

// The valid cases reach all three parsers: digits with or without commas, kanji digit by digit,
// and numbers with units, where ASCII and kanji may mix.
TEST(NumberKana, NumeralsInDigitsAndKanjiHaveTheirValues) {
  struct Written {
    const char* text;
    bool valid;
    uint64_t value;
  };
  // The refused cases each break one rule: 1,00 ends in a short group, 1234,567 starts with a long
  // one, 二三十 has two digits before a unit, and 一万兆 puts one big unit directly on another.
  const Written cases[] = {
      {.text = "0012", .valid = true, .value = 12},
      {.text = "1,000", .valid = true, .value = 1000},
      {.text = "12,345,678", .valid = true, .value = 12'345'678},
      {.text = "二〇〇六", .valid = true, .value = 2006},
      {.text = "二千六", .valid = true, .value = 2006},
      {.text = "三十五", .valid = true, .value = 35},
      {.text = "百", .valid = true, .value = 100},
      {.text = "一万二千三百四十五", .valid = true, .value = 12'345},
      {.text = "3万", .valid = true, .value = 30'000},
      {.text = "3万5000", .valid = true, .value = 35'000},
      {.text = "1,000万", .valid = true, .value = 10'000'000},
      {.text = "1兆5000億", .valid = true, .value = 1'500'000'000'000},
      {.text = "", .valid = false, .value = 0},
      {.text = "万", .valid = false, .value = 0},
      {.text = "二三十", .valid = false, .value = 0},
      {.text = "1,00", .valid = false, .value = 0},
      {.text = "1234,567", .valid = false, .value = 0},
      {.text = ",100", .valid = false, .value = 0},
      {.text = "1.5", .valid = false, .value = 0},
      {.text = "10000000000000000", .valid = false, .value = 0},
      {.text = "一万兆", .valid = false, .value = 0},
      {.text = "三本", .valid = false, .value = 0},
  };
  for (const Written& c : cases) {
    uint64_t value = 0;
    EXPECT_EQ(numeral_value(c.text, &value), c.valid) << c.text;
    // A refused text has no value to compare; its .value of 0 only fills the field.
    if (c.valid) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  // 万 is refused as a value in the table above, yet it is made of numerals, which is all that is
  // asked here.
  EXPECT_TRUE(numeral_chars("万"));
  EXPECT_TRUE(numeral_chars("1,000万"));
  EXPECT_FALSE(numeral_chars("数"));
  EXPECT_FALSE(numeral_chars(""));
}

}  // namespace
