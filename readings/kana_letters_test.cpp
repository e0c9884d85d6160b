/*
 * Checks the kana conversions against tables of character pairs, and the yes-or-no questions and
 * whole-text conversions by direct calls. One helper runs each table through the function under
 * test and compares the results as UTF-8 text, so a failure shows kana and not code numbers. Many
 * rows sit at the edges of ranges, or are characters that must come back unchanged or as 0.
 */
#include "readings/kana_letters.h"

#include <gtest/gtest.h>

#include "text/utf8.h"

namespace {

// 0 becomes the empty string, so "no such form" compares unequal to any real character.
std::string utf8_of(char32_t c) {
  std::string s;
  if (c) utf8_append(s, c);
  return s;
}

struct Conversion {
  char32_t from;
  char32_t to;  // 0 for none
};

// Takes a plain function pointer: its type picks the one-character overload of hiragana_of(), and
// a lambda passed here can capture nothing. EXPECT_EQ lets the later rows run after a failure, and
// the message names the character, since every row fails at the same line.
void expect_conversions(char32_t (*convert)(char32_t), std::initializer_list<Conversion> cases) {
  for (const Conversion& c : cases)
    EXPECT_EQ(utf8_of(convert(c.from)), utf8_of(c.to)) << utf8_of(c.from);
}

// ｡ and ﾟ are the first and last entries of the half-width table, and 0xFF60 and 0xFFA0 the codes
// just outside it, so a table shifted by one place would show.
TEST(KanaLetters, HalfWidthFormsBecomeFullWidth) {
  expect_conversions(full_width_kana, {
                                          {U'ｱ', U'ア'},
                                          {U'ｦ', U'ヲ'},
                                          {U'ｯ', U'ッ'},
                                          {U'ｰ', U'ー'},
                                          {U'ﾝ', U'ン'},
                                          {U'ﾞ', U'゛'},
                                          {U'ﾟ', U'゜'},
                                          {U'｡', U'。'},
                                          {U'｢', U'「'},
                                          {U'｣', U'」'},
                                          {U'､', U'、'},
                                          {U'･', U'・'},
                                          {U'ア', 0},
                                          {U'A', 0},
                                          {0xFF60, 0},
                                          {0xFFA0, 0},
                                      });
}

TEST(KanaLetters, VoicedAndPlainKana) {
  // ぢ and づ lie on either side of っ, where plain kana go from odd codes to even ones; っ itself
  // must come back as it is. ば and ぽ try both steps of the は row, which runs in threes.
  expect_conversions(plain_kana, {
                                     {U'が', U'か'},
                                     {U'ぢ', U'ち'},
                                     {U'づ', U'つ'},
                                     {U'ど', U'と'},
                                     {U'ば', U'は'},
                                     {U'ぽ', U'ほ'},
                                     {U'ヴ', U'ウ'},
                                     {U'ゔ', U'う'},
                                     {U'ガ', U'カ'},
                                     {U'パ', U'ハ'},
                                     {U'か', U'か'},
                                     {U'っ', U'っ'},
                                     {U'ヷ', U'ヷ'},
                                     {U'ゞ', U'ゞ'},
                                     {U'a', U'a'},
                                 });
  // voiced_kana() takes a second argument, so these fix it to fit the helper.
  const auto voiced = [](char32_t c) { return voiced_kana(c, false); };
  const auto half_voiced = [](char32_t c) { return voiced_kana(c, true); };
  // A kana already voiced takes no second mark, so が gives 0 and not itself.
  expect_conversions(voiced, {
                                 {U'か', U'が'},
                                 {U'ち', U'ぢ'},
                                 {U'つ', U'づ'},
                                 {U'と', U'ど'},
                                 {U'は', U'ば'},
                                 {U'ほ', U'ぼ'},
                                 {U'う', U'ゔ'},
                                 {U'ウ', U'ヴ'},
                                 {U'カ', U'ガ'},
                                 {U'が', 0},
                                 {U'あ', 0},
                                 {U'っ', 0},
                                 {U'ワ', 0},
                                 {U'ー', 0},
                             });
  // う takes ゛ but not ゜, which belongs to the は row alone.
  expect_conversions(half_voiced, {
                                      {U'は', U'ぱ'},
                                      {U'ホ', U'ポ'},
                                      {U'か', 0},
                                      {U'う', 0},
                                      {U'ば', 0},
                                  });
}

TEST(KanaLetters, SmallKanaAndHiragana) {
  // A kana that is already full size gives 0, not itself.
  expect_conversions(full_size_kana, {
                                         {U'ぁ', U'あ'},
                                         {U'ッ', U'ツ'},
                                         {U'ヶ', U'ケ'},
                                         {U'ㇰ', U'ク'},
                                         {U'あ', 0},
                                     });
  expect_conversions(hiragana_of, {
                                      {U'ア', U'あ'},
                                      {U'ヶ', U'ゖ'},
                                      {U'ヽ', U'ゝ'},
                                      {U'ヷ', U'ヷ'},
                                      {U'ー', U'ー'},
                                  });
  EXPECT_EQ(hiragana_of(std::string_view("カタカナとkanji\xff")), "かたかなとkanji\xff");
  // 、 is kept because the code 60h above it is ち, which hiragana_of() does not turn back into 、.
  // The byte ff never occurs in valid UTF-8, so it stands for broken input.
  EXPECT_EQ(katakana_of("ひらがなゖゝとカナ、ー\xff"), "ヒラガナヶヽトカナ、ー\xff");
}

// ー counts as kana but not as a letter; ゝ is neither. Among the half-width forms, ｰ lies inside
// the range of letters and has to be left out by name, while ﾞ comes just after its end.
TEST(KanaLetters, LettersAndMarks) {
  for (const char32_t c : std::u32string(U"あゖアヺㇰヴ")) EXPECT_TRUE(is_kana_letter(c));
  for (const char32_t c : std::u32string(U"ゝヽゟヿー・゛ｱ漢a")) EXPECT_FALSE(is_kana_letter(c));
  EXPECT_TRUE(is_kana(U'ー'));
  EXPECT_FALSE(is_kana(U'ゝ'));
  EXPECT_TRUE(is_half_width_katakana(U'ｱ'));
  EXPECT_FALSE(is_half_width_katakana(U'ｰ'));
  EXPECT_FALSE(is_half_width_katakana(U'ﾞ'));
}

}  // namespace
