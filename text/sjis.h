// Shift-JIS text helpers shared by both programs.
//
// Text inside the programs is Shift-JIS bytes. It is converted to UTF-8 only where it
// meets the terminal, the speech driver or a file name, and the programs' own texts are
// written in the source as UTF-8 and turned into Shift-JIS once, with SJ("...").
#pragma once

#include <string>
#include <string_view>

// Two lead-byte tests, because the two ranges mean different things:
// - is_sjis_lead (81h-9Fh, E0h-EFh) is the JIS X 0208 range of the case conversion.
// - is_double_byte_first (81h-9Fh, E0h-FCh) also takes the user-defined and vendor rows
//   F0h-FCh (the IBM extensions among them), so that the text screen, and laying out,
//   cutting and stepping through log text never split a pair, whatever the pair holds.
inline bool is_sjis_lead(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF);
}
inline bool is_double_byte_first(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The JIS code (j1, j2) of the Shift-JIS pair (lead, trail), as the text screen and the
// glyph drawer compute it; the CP932 lead bytes F0h-FCh give j1 7Fh-98h. False, leaving j1
// and j2 alone, when `lead` is not an is_double_byte_first byte or `trail` is no trail
// byte (40h-FCh, not 7Fh).
bool sjis_to_jis(unsigned lead, unsigned trail, unsigned* j1, unsigned* j2);

// Cuts s in place to at most n bytes without splitting a double-byte character (by
// is_double_byte_first); a lead byte right before the zero is cut too.
void cut_to_width(char* s, int n);

// Length of the longest prefix of `s` of at most `max` bytes that does not end inside a
// double-byte character (a text that fits is taken whole).
size_t sjis_prefix_length(std::string_view s, size_t max);

// ASCII case conversion in place; double-byte characters (and half-width katakana)
// stay as they are. A lead byte right before the terminating NUL ends the string.
void sjis_to_upper(char* s);
void sjis_to_lower(char* s);
void sjis_to_upper(std::string& s);
void sjis_to_lower(std::string& s);

// Shift-JIS (CP932, NEC row 13 included) to UTF-8. A byte or pair without a character
// becomes U+FFFD; nothing is dropped silently and nothing is read past the input.
// The conversion is a table, built as it is first needed; any thread may convert.
std::string sjis_to_utf8(std::string_view sjis);
// The same, written to out, which has room for UTF8_ROOM(sjis.size()) bytes; returns
// the end of what was written.
constexpr size_t UTF8_ROOM(size_t sjis_size) { return sjis_size * 3 + 4; }
char* write_sjis_as_utf8(char* out, std::string_view sjis);
// Every byte below 80h converts to itself, so a text of such bytes alone is its own UTF-8.
bool sjis_ascii_is_utf8();
// Whether `lead` and `trail` make a character of CP932 (NEC row 13, the NEC-selected IBM
// rows and the IBM rows included), by the same table: false for a pair the code page
// leaves undefined (EAh BEh, past the last JIS X 0208 kanji) and for bytes that make no
// pair at all.
bool is_cp932_pair(unsigned char lead, unsigned char trail);
// UTF-8 to Shift-JIS. A character without a Shift-JIS form, or a broken UTF-8 sequence,
// becomes "?".
std::string utf8_to_sjis(std::string_view utf8);

// One system text: UTF-8 in the source, Shift-JIS from its first use on.
#define SJ(utf8_literal)                                               \
  ([]() -> const std::string& {                                        \
    static const std::string converted = ::utf8_to_sjis(utf8_literal); \
    return converted;                                                  \
  }())
