// File names: splitting one into its directory, base name and extension, and the safe
// form in which the programs print, show and speak a name.
#pragma once

#include <string>
#include <string_view>

// A path split at its last "/": the directory part (with that "/", empty when
// there is none), the base name and the extension (from the last "." of the last
// component, with the dot; a leading dot belongs to the base name). Case is kept.
struct SplitName {
  std::string dir;
  std::string base;
  std::string ext;
};
SplitName split_file_name(std::string_view path);

// The length of the well-formed UTF-8 character at s[i] (no overlong form, no surrogate,
// nothing past U+10FFFF; 1 for a byte below 80h), or 0 when none starts there.
size_t utf8_character_length(std::string_view s, size_t i);
// True when all of `s` is well-formed UTF-8.
bool is_utf8(std::string_view s);
// The length of the character at s[i] when it may stand in a line of text as it is: a
// well-formed UTF-8 character that is no C0 control, DEL or C1 control (U+0080-U+009F);
// else 0.
size_t printable_character_length(std::string_view s, size_t i);

// A name (UTF-8, or whatever bytes the system holds) as it is printed, shown and spoken:
// every control character becomes a visible stand-in, so that a name can neither drive a
// terminal nor split a line. C0 controls and DEL take caret notation (ESC "^[", newline
// "^J", DEL "^?"); the C1 controls U+0080-U+009F and every byte that is not part of a
// well-formed UTF-8 character become U+FFFD. Everything else is kept as it is.
std::string shown_name(std::string_view name);
// The same in Shift-JIS, for the screen and for speech (U+FFFD, which has no Shift-JIS
// form, becomes "?" as every such character does).
std::string shown_name_sjis(std::string_view name);
