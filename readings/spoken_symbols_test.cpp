/*
 * Checks the table behind spoken_symbols() entry by entry: a lookup by code point must lead back
 * to the same entry, and what is said must be kana, digits or one pause mark. Both tests walk the
 * whole table, so a new entry is covered without a new test.
 */
#include "readings/spoken_symbols.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

#include "readings/kana_letters.h"
#include "text/utf8.h"

namespace {

// Words are kana and digits only (what the voice says in Japanese), or one pause mark.
bool words_are_kana(const char* words, bool pause) {
  const std::string w = words;
  if (pause) {
    const std::set<std::string> marks = {"、", "。", "！", "？", "：", "；", "…", "‥"};
    return marks.count(w) == 1;
  }
  // The loop has no step of its own and relies on utf8_decode to move pos on; empty words pass.
  for (size_t pos = 0; pos < w.size();) {
    const char32_t c = utf8_decode(w, &pos);
    if (!is_kana(c) && !(c >= U'0' && c <= U'9')) return false;
  }
  return true;
}

TEST(SpokenSymbols, EachCodeOnceAndFound) {
  std::set<char32_t> seen;
  for (const SpokenSymbol& e : spoken_symbols()) {
    SCOPED_TRACE(static_cast<unsigned>(e.code));
    EXPECT_TRUE(seen.insert(e.code).second);
    // Compares addresses, so the lookup must return the table's own entry, not a copy.
    EXPECT_EQ(spoken_symbol(e.code), &e);
  }
  EXPECT_EQ(spoken_symbol(U'a'), nullptr);
  EXPECT_EQ(spoken_symbol(U'あ'), nullptr);
  EXPECT_EQ(spoken_symbol(0x10FFFF), nullptr);
}

TEST(SpokenSymbols, WordsAreKana) {
  for (const SpokenSymbol& e : spoken_symbols()) {
    SCOPED_TRACE(static_cast<unsigned>(e.code));
    EXPECT_TRUE(words_are_kana(e.words, (e.use & SYMBOL_PAUSE) != 0)) << e.words;
    const unsigned contexts =
        SYMBOL_BETWEEN_NUMBERS | SYMBOL_RANGE | SYMBOL_CURRENCY | SYMBOL_SIGN | SYMBOL_IN_NAME;
    // Tests for null, not for empty: "" counts as context words.
    EXPECT_EQ(e.context_words != nullptr, (e.use & contexts) != 0);
    EXPECT_LE(__builtin_popcount(e.use & contexts), 1);
    if (e.context_words) {
      EXPECT_TRUE(words_are_kana(e.context_words, false)) << e.context_words;
    }
  }
}

}  // namespace
