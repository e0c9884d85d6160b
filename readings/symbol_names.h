// The Japanese names of symbols, said one by one, in kana (so that a voice that reads no
// kanji says them as well as one that does): ASCII punctuation and its full-width forms,
// the symbols of JIS X 0208 rows 1, 2 and 8 (box drawing, all said as けいせん), the NEC
// row-13 and IBM symbols of CP932 (①, ㈱, ㍉, Ⅰ), and the kana marks (ー ちょうおん,
// 々 おどりじ, ゛ だくてん). Never an English word: # is シャープ, a space スペース.
#pragma once

#include <string>

// How a symbol is written beside the other forms of the same symbol: a described
// character tells ＠ (ぜんかくの アットマーク) and ｢ (はんかくの かぎかっこ) from @ and 「.
enum class SymbolWidth { USUAL, FULL, HALF };

struct SymbolName {
  std::string name;  // "" when the character is no symbol of the table
  SymbolWidth width = SymbolWidth::USUAL;
};

SymbolName symbol_name(char32_t c);
