// Texts in UTF-8, EUC-JP and ISO-2022-JP for the tests of their conversion to Shift-JIS:
// every character of each (and every byte sequence that is none), and random mixtures of
// characters, broken bytes, line ends and escape sequences. The characters are made by
// the system's iconv from CP932 or written out by rule, never by the converter tested.
#pragma once

#include <string>
#include <string_view>

#include "text/log_encoding.h"

// Every pair CP932 defines (every row: JIS X 0208, NEC row 13, the IBM rows) and every
// single byte of it, in an order shuffled by `seed`, with CR LF now and then.
std::string every_cp932_character(unsigned seed);

// `text` converted by iconv from one encoding to another; characters without a form in
// `to` are left out.
std::string iconv_text(std::string_view text, const char* from, const char* to);

// The names iconv knows the encodings by, for CP932 text made into them.
const char* iconv_name(LogEncoding encoding);

// Every code point of the BMP (surrogates written as UTF-8 would, which is no UTF-8) and
// of each other plane's first and last rows, the tag characters, and bad sequences.
std::string every_utf8_sequence();
// Every sequence of EUC-JP bytes of one to three bytes that begins with a byte of 80h or
// above (its second and third bytes any), each followed by an LF.
std::string every_euc_sequence();
// Every pair of each ISO-2022-JP set (JIS X 0208, JIS X 0212, both planes of JIS X
// 0213) and every byte of the half-width katakana set, in lines of their designations.
std::string every_jis_pair();

// `size` bytes or so in `encoding`: characters of every CP932 row in it mixed with bytes
// that are no characters, cut characters and escape sequences, CR, LF, 1Ah, zero bytes
// and runs of ASCII.
std::string random_encoded_text(LogEncoding encoding, unsigned seed, size_t size);

// Empty when the texts are the same; else where they first differ.
std::string first_difference(std::string_view expected, std::string_view actual);
