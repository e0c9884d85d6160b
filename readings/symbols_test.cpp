#include "readings/symbols.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "readings/kana_letters.h"
#include "tests/stock_voice.h"
#include "text/utf8.h"

namespace {

constexpr unsigned CONTEXTS =
    SYMBOL_BETWEEN_NUMBERS | SYMBOL_RANGE | SYMBOL_CURRENCY | SYMBOL_SIGN | SYMBOL_IN_NAME;

// Kana, spaces and (when `digits`) digits only: what the voice says in Japanese.
bool all_kana(const std::string& words, bool digits) {
  for (size_t pos = 0; pos < words.size();) {
    const char32_t c = utf8_decode(words, &pos);
    if (!is_kana(c) && c != U' ' && !(digits && c >= U'0' && c <= U'9')) return false;
  }
  return true;
}

bool pause_mark(const std::string& words) {
  const std::set<std::string> marks = {"、", "。", "！", "？", "：", "；", "…", "‥"};
  return marks.count(words) == 1;
}

std::string utf8_of(char32_t c) {
  std::string s;
  utf8_append(s, c);
  return s;
}

TEST(Symbols, EachCodeOnceInOrderAndFound) {
  char32_t last = 0;
  for (const Symbol& e : symbols()) {
    SCOPED_TRACE(utf8_of(e.code));
    EXPECT_LT(last, e.code);
    last = e.code;
    EXPECT_EQ(find_symbol(e.code), &e);
  }
  for (const char32_t c : std::u32string(U"aA0あア漢ｱＡ０\U0010FFFF")) {
    EXPECT_EQ(find_symbol(c), nullptr) << utf8_of(c);
  }
}

TEST(Symbols, NamesAndWordsAreKana) {
  for (const Symbol& e : symbols()) {
    SCOPED_TRACE(utf8_of(e.code));
    EXPECT_FALSE(e.name.empty());
    EXPECT_TRUE(all_kana(e.name, false)) << e.name;
    if (e.use & SYMBOL_PAUSE) {
      EXPECT_TRUE(pause_mark(e.words)) << e.words;
    } else {
      EXPECT_TRUE(all_kana(e.words, true)) << e.words;
    }
    EXPECT_TRUE(all_kana(e.context_words, false)) << e.context_words;
    EXPECT_LE(__builtin_popcount(e.use & CONTEXTS), 1);
    if (!e.context_words.empty()) {
      EXPECT_NE(e.use & CONTEXTS, 0u);
    }
    if (e.use & SYMBOL_ALONE_ONLY) {
      EXPECT_EQ(e.use, SYMBOL_ALONE_ONLY);
      EXPECT_EQ(e.words, "");
    }
  }
}

// What the rules make: the full-width and half-width forms as the symbols they stand for,
// box drawing, and the numbered symbols with the number as numbers are said.
TEST(Symbols, TheRulesMakeEveryForm) {
  struct Form {
    char32_t code;
    const char* name;
    SymbolWidth width;
    const char* words;
    const char* context_words;
    unsigned use;
  };
  constexpr SymbolWidth USUAL = SymbolWidth::USUAL, FULL = SymbolWidth::FULL,
                        HALF = SymbolWidth::HALF;
  const Form forms[] = {
      {U'＠', "アットマーク", FULL, "アットマーク", "", SYMBOL_LINE},
      {U'！', "ビックリマーク", FULL, "！", "", SYMBOL_PAUSE},
      {U'（', "かっこ", FULL, "", "", 0},
      {U'￥', "えんマーク", FULL, "えんマーク", "えん", SYMBOL_LINE | SYMBOL_CURRENCY},
      {U'￣', "オーバーライン", FULL, "", "", SYMBOL_LINE},
      // The forms that are not as their ASCII symbol: a Shift-JIS backslash shows as ¥,
      // and CP932 gives its minus sign and wave dash as these.
      {U'＼', "バックスラッシュ", FULL, "バックスラッシュ", "", SYMBOL_LINE},
      {U'－', "マイナス", USUAL, "", "マイナス", SYMBOL_LINE | SYMBOL_DASH | SYMBOL_SIGN},
      {U'～', "なみせん", USUAL, "", "から", SYMBOL_LINE | SYMBOL_KANA_LONG | SYMBOL_RANGE},
      {U'｢', "かぎかっこ", HALF, "", "", SYMBOL_ALONE_ONLY},
      {U'ﾞ', "だくてん", HALF, "", "", SYMBOL_ALONE_ONLY},
      {U'─', "けいせん", USUAL, "", "", SYMBOL_LINE},
      {U'╭', "けいせん", USUAL, "", "", SYMBOL_LINE},
      {U'①', "まるイチ", USUAL, "まる1", "", 0},
      {U'⑳', "まるニジュウ", USUAL, "まる20", "", 0},
      {U'Ⅻ', "ローマすうじの ジュウニ", USUAL, "12", "", 0},
      {U'ⅳ', "こもじの ローマすうじの ヨン", USUAL, "4", "", 0},
  };
  for (const Form& f : forms) {
    SCOPED_TRACE(utf8_of(f.code));
    const Symbol* e = find_symbol(f.code);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->name, f.name);
    EXPECT_EQ(e->width, f.width);
    EXPECT_EQ(e->words, f.words);
    EXPECT_EQ(e->context_words, f.context_words);
    EXPECT_EQ(e->use, f.use);
  }
}

// Every name, said alone as the character mode says it, is heard in Japanese.
TEST(Symbols, StockVoiceSaysEveryNameInJapanese) {
  if (!stock_voice_available()) GTEST_SKIP() << "espeak-ng is not installed";
  std::vector<std::string> names;
  for (const Symbol& e : symbols()) names.push_back(e.name);
  EXPECT_EQ(not_heard_in_japanese(names), "");
}

}  // namespace
