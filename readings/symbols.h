// The one table of symbols and how each is said: by its name alone, in the character mode
// (readings/char_description.h), and inside running text (readings/spoken_form.h). It
// holds every ASCII symbol and its full-width form, the symbols of JIS X 0208 rows 1, 2
// and 8 (punctuation, signs, box drawing) in both their JIS and their Windows code points,
// the NEC and IBM extensions of Shift-JIS (①, Ⅱ, ㈱, ㍉), the half-width punctuation and
// marks, the kana marks (ー, ゝ, ゛) and a few common symbols of other encodings (€, ©, •).
//
// Alone, a symbol is said by its Japanese name in kana, never an English word (# シャープ,
// a space スペース, every box drawing piece けいせん), with its width where another width of
// it exists (ぜんかくの アットマーク, はんかくの かぎかっこ).
//
// In running text, each entry was chosen by what espeak-ng -v ja makes of あ<symbol>あ: a
// symbol it says in English ("(en)" in its phonemes) or drops though it carries meaning
// gets words in kana; pure punctuation gets silence, or a pause mark the voice keeps while
// staying in Japanese (、。！？：；…).
#pragma once

#include <span>
#include <string>

// How a symbol is written beside the other forms of the same symbol: a described
// character tells ＠ (ぜんかくの アットマーク) and ｢ (はんかくの かぎかっこ) from @ and 「.
enum class SymbolWidth { USUAL, FULL, HALF };

// What an entry's symbol does in running text beyond its words (bits of Symbol::use).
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
  // Named alone only: running text reads it as written (々 〆 〇 仝, with the kanji) or
  // makes it another character first (blanks, the half-width forms), and has no words.
  SYMBOL_ALONE_ONLY = 1u << 12,
};

struct Symbol {
  char32_t code = 0;
  std::string name;  // said alone: kana words, never empty
  SymbolWidth width = SymbolWidth::USUAL;
  // Said in running text: kana words (or digits), a pause mark, or "" for silence (a word
  // boundary).
  std::string words;
  // Said instead in the context `use` names; "" when it names none (or for silence).
  std::string context_words;
  unsigned use = 0;  // SymbolUse bits
};

// The entry of `c`, or null when `c` is no symbol of the table.
const Symbol* find_symbol(char32_t c);

// Every entry, in code order, each code point once.
std::span<const Symbol> symbols();
