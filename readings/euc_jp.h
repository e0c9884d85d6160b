// One character at a time of the EUC-JP files the kanji dictionary reads (kanjidic and
// edict): ASCII bytes and JIS X 0208 codes, with kana turned into code points by the JIS
// rows (hiragana are row 4, katakana row 5). Kanji are left as their JIS codes: kanjidic
// gives each kanji's code point beside its JIS code, so no other table is needed.
#pragma once

#include <cstddef>
#include <string_view>

struct EucChar {
  enum Kind {
    ASCII,  // `code` is the byte
    JIS,    // `code` is the JIS X 0208 code, row * 256 + cell (both 1-94 plus 20h)
    OTHER,  // half-width katakana, JIS X 0212, or a broken sequence: no use to the readers
  };
  Kind kind = OTHER;
  unsigned code = 0;
};

// Decodes the character at s[*pos] and moves *pos past it (past one byte when it is
// broken). *pos must be below s.size().
EucChar next_euc_char(std::string_view s, size_t* pos);

// The hiragana, katakana or prolonged sound mark (ー) that a JIS code stands for, or 0.
char32_t kana_of_jis(unsigned jis);

// JIS X 0208 codes as indexes 0 .. JIS_SLOTS - 1 of a table (row by row, 94 cells each),
// or JIS_NO_SLOT for a code outside the 94 x 94 square.
constexpr size_t JIS_SLOTS = 94 * 94;
constexpr size_t JIS_NO_SLOT = static_cast<size_t>(-1);
size_t jis_slot(unsigned jis);
