// The viewer's own texts as they are spoken, in words that every punctuation level of the
// speech server keeps: a position is "4件中2件目" rather than "2/4", an arrow key is
// "上矢印" rather than "↑". Only what is heard changes; the screens keep their texts.
// All texts are Shift-JIS.
#pragma once

#include <cstdint>
#include <string>

#include "console/key_codes.h"

// Where the user is among the titles: number of count, both from 1 ("4件中2件目").
std::string spoken_title_position(uint64_t number, uint64_t count);
// Where the user is among the lines of a message ("10行中3行目").
std::string spoken_line_position(uint64_t line, uint64_t lines);

// A key's name as the user knows it from the keyboard: a letter or digit as such, the
// other keys and the symbols in words ("上矢印", "ページダウン", "F3", "スラッシュ").
// A letter typed with CTRL is "コントロール" and the letter. "" for a code no key has.
std::string spoken_key_name(KeyCode key);

// A help line as it is spoken: each key cap (its name between the cap ends 869Ch and
// 869Dh) becomes the key's name in words between blanks, and a "+" joining two caps
// (SHIFT+P) the word "プラス"; the rest of the line stays.
std::string spoken_help_line(const std::string& line);
