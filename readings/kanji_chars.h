// Which characters are kanji, for the stage that reads them: a voice that reads only kana
// says each of them as something else than its reading, so none of them may reach it.
//
// The CJK unified ideographs with their extensions (planes 2 and 3 included), the
// compatibility ideographs, and the marks written as parts of kanji words: 々 (the
// repeat mark), 〻, 〆 and 〇. The small katakana ヶ of 3ヶ月 and 霞ヶ関 is kana and not
// counted here, though such words are read with their kanji.
#pragma once

#include <string_view>

bool is_kanji(char32_t c);

// True when `utf8` holds a kanji; broken sequences in it are skipped.
bool holds_kanji(std::string_view utf8);
