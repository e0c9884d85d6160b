// One UTF-8 character at a time: decoding a code point from bytes that may be broken, and
// writing one back. The one place the programs take UTF-8 apart.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// U+FFFD, the character that stands for one that cannot be read or shown.
inline constexpr std::string_view UTF8_REPLACEMENT = "\xEF\xBF\xBD";

// No character: what utf8_decode gives for a broken, overlong or surrogate sequence.
constexpr char32_t UTF8_BROKEN = 0xFFFFFFFF;

// Decodes the character that starts at text[*pos] and moves *pos past it. A broken
// sequence (a stray continuation byte, a cut sequence, an overlong form, a surrogate, a
// value past U+10FFFF) gives UTF8_BROKEN and moves *pos past one byte only, so that a
// caller dropping it goes on with the next byte. *pos must be below text.size().
char32_t utf8_decode(std::string_view text, size_t* pos);

// Appends the UTF-8 form of `c` (a valid code point, not a surrogate) to `out`.
void utf8_append(std::string& out, char32_t c);
