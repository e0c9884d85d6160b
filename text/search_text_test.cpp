#include "text/search_text.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

#include "tests/search_model.h"
#include "text/search_sweep.h"
#include "text/sjis.h"

namespace {

std::string sj(const char* utf8) { return utf8_to_sjis(utf8); }

SearchText made(const std::string& sjis) {
  SearchText t;
  EXPECT_EQ(make_search_text(sjis, &t), SearchTextError::NONE) << sjis;
  return t;
}

struct MatchCase {
  const char* what;
  std::string needle;  // Shift-JIS
  std::string text;    // Shift-JIS
  size_t at;           // SEARCH_NOT_FOUND for none
  size_t length;
};

TEST(SearchText, MatchingTable) {
  const size_t NONE = SEARCH_NOT_FOUND;
  const MatchCase cases[] = {
      {"plain ASCII", "modem", "a modem here", 2, 5},
      {"ASCII in either case", "MoDeM", "the MODEM", 4, 5},
      {"full-width letters are letters", "pc", sj("新しいＰＣです"), 6, 4},
      {"half-width finds full-width and back", sj("ＰＣ"), "my pc", 3, 2},
      {"full-width lower case", sj("ｐｃ"), sj("ＰＣ"), 0, 4},
      {"full-width digits", "98", sj("ＰＣ－９８０１"), 6, 4},
      {"digits typed full-width", sj("９８"), "PC-9801", 3, 2},
      {"half-width katakana finds full-width", sj("ｶﾀｶﾅ"), sj("「カタカナ」"), 2, 8},
      {"full-width katakana finds half-width", sj("カタカナ"), sj("ｶﾀｶﾅ!"), 0, 4},
      {"half-width kana with voicing mark", sj("ｶﾞ"), sj("ガイド"), 0, 2},
      {"voiced kana finds half-width with mark", sj("ガイド"), sj("ｶﾞｲﾄﾞ"), 0, 5},
      {"half-voiced mark", sj("パソコン"), sj("ﾊﾟｿｺﾝ通信"), 0, 5},
      {"u with voicing mark", sj("ヴ"), sj("ｳﾞｨ"), 0, 2},
      {"long vowel mark", sj("ｰ"), sj("データ"), 2, 2},
      {"an unvoiced kana is not its voiced one", sj("カ"), sj("ｶﾞ"), NONE, 0},
      {"no match begins at a voicing mark", sj("゛"), sj("ｶﾞ"), NONE, 0},
      {"hiragana is not katakana", sj("かな"), sj("カナ"), NONE, 0},
      {"a trail byte is no ASCII letter (グ is 83 4F)", "O", sj("ログ"), NONE, 0},
      {"a trail byte is no backslash (ソ is 83 5C)", "\\", sj("ソフト"), NONE, 0},
      {"ASCII after such a pair still matches", "O", sj("ログO"), 4, 1},
      {"a trail byte that looks like the text's lead byte", sj("ア"), std::string("\x88\x83") + "A",
       NONE, 0},
      {"the same bytes at a character start", sj("ア"), std::string("\x88\x83\x83") + "A", 2, 2},
      {"a word split by a line end", "modem", "mo\ndem", NONE, 0},
      {"a tab is a character", "a\tb", "xa\tb", 1, 3},
      {"a lone lead byte before a byte that is no trail", "1", std::string("\x88") + "1", 1, 1},
      {"text shorter than the needle", "modem", "mode", NONE, 0},
      {"a lead byte at the end takes no trail", sj("ア"), "\x83", NONE, 0},
      // The forms of a character CP932 holds more than once match each other.
      {"髙 of the IBM row finds the NEC-selected one", "\xFB\xFC" + sj("橋"),
       "x\xEE\xE0" + sj("橋さん"), 1, 4},
      {"髙 of the NEC-selected row finds the IBM one", "\xEE\xE0", sj("高") + "\xFB\xFC", 2, 2},
      {"the first NEC-selected kanji", "\xED\x40", "\xFA\x5C", 0, 2},
      {"≒ of NEC row 13 finds JIS row 2's", "\x87\x90", sj("a≒b"), 1, 2},
      {"∪ of JIS row 2 finds NEC row 13's", sj("∪"), "\x87\x9C", 0, 2},
      {"∵ in any of three forms", "\xFA\x5B" + sj("x"), "\x87\x9A" + sj("ｘ"), 0, 4},
      {"￢ in any of three forms", "\xEE\xF9", "\xFA\x54" + sj("￢"), 0, 2},
      {"Ⅰ of the IBM row finds NEC row 13's", "\xFA\x4A", sj("第Ⅰ章"), 2, 2},
      {"ⅰ of the NEC-selected row finds the IBM one", "\xEE\xEF", "\xFA\x40", 0, 2},
      {"∮ is no ∫", "\x87\x93", sj("∫") + "\x87\x92", NONE, 0},
      {"a trail byte of a NEC form is no character", sj("あ"), "\xEE\x82\xA0", NONE, 0},
  };
  for (const MatchCase& c : cases) {
    const SearchText t = made(c.needle);
    size_t length = 0;
    EXPECT_EQ(find_search_text(t, c.text.data(), c.text.size(), &length), c.at) << c.what;
    if (c.at != NONE) {
      EXPECT_EQ(length, c.length) << c.what;
    }
    EXPECT_EQ(search_model::find(c.needle, c.text), c.at == NONE ? std::string::npos : c.at)
        << "model: " << c.what;
  }
}

TEST(SearchText, TypedTextIsConvertedOrRefused) {
  SearchText t;
  std::string bad;
  EXPECT_EQ(search_text_from_utf8("ｶﾀｶﾅ", &t, &bad), SearchTextError::NONE);
  EXPECT_EQ(t.sjis, sj("ｶﾀｶﾅ"));
  EXPECT_EQ(t.units.size(), 4u);
  EXPECT_EQ(search_text_from_utf8("ＰＣ〜", &t, &bad), SearchTextError::NONE);

  struct Refused {
    std::string utf8;
    SearchTextError error;
    std::string bad;
  } refused[] = {
      {"", SearchTextError::EMPTY, ""},
      {"smile \xF0\x9F\x99\x82 here", SearchTextError::NO_SHIFT_JIS_FORM, "\xF0\x9F\x99\x82"},
      {"caf\xC3\xA9", SearchTextError::NO_SHIFT_JIS_FORM, "\xC3\xA9"},
      {"broken \xE3\x81", SearchTextError::NO_SHIFT_JIS_FORM, "\xE3\x81"},
      {"two\nlines", SearchTextError::CONTROL_CHARACTER, ""},
      {"escape \x1b[2J", SearchTextError::CONTROL_CHARACTER, ""},
      {std::string(SEARCH_TEXT_MAX_CHARS + 1, 'x'), SearchTextError::TOO_LONG, ""},
  };
  for (const Refused& r : refused) {
    bad.clear();
    EXPECT_EQ(search_text_from_utf8(r.utf8, &t, &bad), r.error) << r.utf8;
    EXPECT_EQ(bad, r.bad) << r.utf8;
  }
  EXPECT_EQ(search_text_from_utf8(std::string(SEARCH_TEXT_MAX_CHARS, 'x'), &t),
            SearchTextError::NONE);
}

// Every match the model finds begins at a position the sweep lets through, in blocks
// long enough for the vector path and short enough for the byte-by-byte one.
// The widths of vector a sweep may be held to: every one the processor has is tested.
constexpr unsigned SWEEP_WIDTHS[] = {64, 32, 16, 1};

// Whether the sweep held to `width` looks at four bytes, as the nibble tables say: all
// but SSE2, which looks at two (where the processor has no AVX2, 64 and 32 come to it).
bool looks_at_four_bytes(unsigned width) {
  if (width == 1) return true;
#ifdef __x86_64__
  return width >= 32 && __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

TEST(SearchSweep, EveryMatchBeginsAtACandidate) {
  std::mt19937 rng(7);
  const std::string pieces[] = {
      "m",      "M",        "o",        "dem",    sj("ｍ"),   sj("Ｏ"),   sj("ｶ"),    "\xDE",
      sj("ガ"), sj("モ"),   sj("デム"), "\x82",   "\x83",     " ",        "\n",       sj("Ｄ"),
      "e",      sj("ｅ"),   sj("Ｍ"),   sj("Ｓ"), "\xEE\xE0", "\xFB\xFC", "\x87\x9A", "\xFA\x5B",
      sj("∵"),  "\xFA\x54", "\xEE\xF9", sj("￢"), sj("Ⅰ"),    "\xFA\x4A", "\xEE",     "\xFA"};
  const std::string needles[] = {"modem", "mo",       "m",      sj("ガ"),   sj("ｶﾞ"),  sj("モデム"),
                                 sj("ﾓ"), "\xFB\xFC", sj("∵m"), "\xEE\xF9", "\xFA\x4A"};
  for (int round = 0; round < 300; ++round) {
    std::string block;
    const size_t size = rng() % 3 == 0 ? rng() % 70 : 64 + rng() % 400;
    while (block.size() < size) block += pieces[rng() % std::size(pieces)];
    for (const std::string& n : needles) {
      const SearchText t = made(n);
      for (const unsigned width : SWEEP_WIDTHS) {
        SearchSweep sweep(t, width);
        sweep.start(block.data(), block.size());
        std::vector<bool> passes(block.size(), false);
        for (size_t at = sweep.next(0); at < block.size(); at = sweep.next(at + 1))
          passes[at] = true;
        for (size_t k = 0; k < block.size(); ++k)
          if (match_search_text_at(t, block.data() + k, block.size() - k) != 0) {
            EXPECT_TRUE(passes[k])
                << "needle " << n << " at " << k << " of " << block.size() << " width " << width;
          }
      }
    }
  }
}

// Where the sweep looks at four bytes, a position passes as the nibble tables say, with a
// byte past the block's end passing every table (SSE2 tests the pairs themselves). Blocks
// of every length up to past two vectors, so that every position is once among the last
// ones.
TEST(SearchSweep, PositionsPassAsTheTablesSay) {
  std::mt19937 rng(11);
  const std::string pieces[] = {"m", "o", "d", "e", sj("ｍ"), sj("Ｍ"), sj("ｏ"), "x", "\x82"};
  const SearchText t = made("modem");
  const SearchText::NibbleTables* tables[4] = {&t.firsts, &t.seconds, &t.thirds, &t.fourths};
  for (size_t size = 0; size <= 140; ++size) {
    std::string block;
    while (block.size() < size) block += pieces[rng() % std::size(pieces)];
    block.resize(size);
    for (const unsigned width : SWEEP_WIDTHS) {
      if (!looks_at_four_bytes(width)) continue;
      SearchSweep sweep(t, width);
      sweep.start(block.data(), block.size());
      std::vector<bool> passes(size, false);
      for (size_t at = sweep.next(0); at < size; at = sweep.next(at + 1)) passes[at] = true;
      for (size_t k = 0; k < size; ++k) {
        unsigned char classes = 0xFF;
        for (size_t b = 0; b < 4 && k + b < size; ++b)
          classes &= tables[b]->classes(static_cast<unsigned char>(block[k + b]));
        EXPECT_EQ(passes[k], classes != 0) << "at " << k << " of " << size << " width " << width;
      }
    }
  }
}

// A word whose first letter is one of the text's, in another form, but whose second is
// not lets no position through where the sweep looks at four bytes: the sweep passes
// over ＭＳ－ＤＯＳ, which is common in these logs, when it looks for modem.
TEST(SearchSweep, AnotherWordWithTheFirstLetterDoesNotPass) {
  std::string block;
  for (int k = 0; k < 40; ++k) block += sj("ＭＳ－ＤＯＳ ");
  const size_t word = block.size();
  block += sj("ｍｏ") + "dem" + std::string(80, ' ');
  const SearchText t = made("modem");
  for (const unsigned width : SWEEP_WIDTHS) {
    if (!looks_at_four_bytes(width)) continue;
    SearchSweep sweep(t, width);
    sweep.start(block.data(), block.size());
    EXPECT_EQ(sweep.next(0), word) << "width " << width;
  }
  EXPECT_EQ(find_search_text(t, block.data(), block.size()), word);
}

}  // namespace
