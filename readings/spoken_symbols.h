// The one table of what the stock Japanese voice is to hear for a symbol: every ASCII
// symbol, the symbols of JIS X 0208 rows 1, 2 and 8 (punctuation, signs, box drawing) in
// both their JIS and their Windows code points, the NEC and IBM extensions of Shift-JIS
// (①, Ⅱ, ㈱, ㍉) and a few common symbols of other encodings (€, ©, •). Greek and
// Cyrillic letters are said by their names (readings/letter_names.h).
//
// Each entry was chosen by what espeak-ng -v ja makes of あ<symbol>あ: a symbol it says
// in English ("(en)" in its phonemes) or drops though it carries meaning gets words in
// kana; pure punctuation gets silence, or a pause mark the voice keeps while staying in
// Japanese (、。！？：；…). spoken_form() (readings/spoken_form.h) applies the table.
#pragma once

#include <span>

// What an entry's symbol does beyond its words (bits of SpokenSymbol::use).
enum SymbolUse : unsigned {
  // `words` is a pause mark: a run of pauses is one, and a text does not begin with one.
  SYMBOL_PAUSE = 1u << 0,
  // Draws a line: a stretch of four or more such symbols (of any of them, blanks between)
  // is said once as 線.
  SYMBOL_LINE = 1u << 1,
  // Dots (・ … .): a stretch of them is a line only where it begins a line of the text;
  // elsewhere, as two or more, it is a pause (それは・・・・).
  SYMBOL_DOTS = 1u << 2,
  // A dash: two or three of them in a stretch are a pause (a -- b).
  SYMBOL_DASH = 1u << 3,
  // A quote mark when it begins a line (> > text): said once as 引用.
  SYMBOL_QUOTE = 1u << 4,
  // Right after kana, the long vowel: a run of them is one ー (すご～い → すごーい).
  SYMBOL_KANA_LONG = 1u << 5,
  // Between two digits, the decimal point, kept as "." (3.14).
  SYMBOL_POINT = 1u << 6,
  // The contexts in which `context_words` are said instead of `words` (at most one):
  // between two numbers (1×2 → 1かける2; a blank either side is allowed);
  SYMBOL_BETWEEN_NUMBERS = 1u << 7,
  // between two numbers or words that are not kana (1～3, 東京～大阪 → 東京から大阪);
  SYMBOL_RANGE = 1u << 8,
  // beside a number, said after it (¥100 and 100¥ → 100えん);
  SYMBOL_CURRENCY = 1u << 9,
  // right before a number that follows no word (-5 → マイナス5);
  SYMBOL_SIGN = 1u << 10,
  // between ASCII letters or digits and an ASCII letter (readme.txt → readme ドット txt).
  SYMBOL_IN_NAME = 1u << 11,
};

struct SpokenSymbol {
  char32_t code;
  // Said for the symbol alone: kana words (or digits), a pause mark, or "" for silence (a
  // word boundary).
  const char* words;
  // Said instead in the context `use` names; null when it has none.
  const char* context_words;
  unsigned use;  // SymbolUse bits
};

// The entry of `c`, or null when `c` is no symbol of the table.
const SpokenSymbol* spoken_symbol(char32_t c);

// Every entry, each code point once.
std::span<const SpokenSymbol> spoken_symbols();
