// The names of the letters of the Latin, Greek and Cyrillic alphabets as they are said in
// Japanese (エー, アルファ, デー). The character mode says a letter by its name; running
// text says a Greek or Cyrillic letter by its name too, since the stock voice reads them
// in another language (or as English words: "Cyrillic de") and spells the kana around
// them in English.
#pragma once

struct LetterName {
  const char* name = nullptr;  // in kana; null when the character is no letter of the three
  const char* script = "";     // "" for Latin, else the alphabet's name: ギリシャもじ
  bool capital = false;
  bool full_width = false;  // the full-width form of an ASCII letter (Ａ)
};

// The name of `c`: an ASCII letter or its full-width form, a Greek letter (U+0391 ..
// U+03C9) or a Cyrillic one (А .. я, Ё ё).
LetterName letter_name(char32_t c);
