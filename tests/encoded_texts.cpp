/*
 * Makes input for the conversion tests, either exhaustively, by loops over characters and bytes,
 * or as a random mixture, and reports where two results part. The CP932 characters are listed,
 * shuffled and passed through iconv once per encoding; random texts then take slices of those
 * cached strings and mix them with malformed pieces. Random choices come from generators seeded by
 * number, so a failing text can be made again from the same arguments.
 */
#include "tests/encoded_texts.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "text/sjis.h"

namespace {

// Gives a value in 0..n-1; n must not be 0.
unsigned pick(std::mt19937& rng, size_t n) { return static_cast<unsigned>(rng() % n); }

// Encodes by size alone and checks nothing: 3042h gives E3 81 82, and the surrogate D800h gives ED
// A0 80, which every_utf8_sequence relies on to produce invalid input.
void put_utf8(uint32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Sequences that are no UTF-8 however they end: overlong forms, code points past 10FFFFh,
// the five- and six-byte forms, lone and extra continuation bytes, bytes never in UTF-8.
const char* const BAD_UTF8[] = {
    "\xc0\x80",
    "\xc1\xbf",
    "\xe0\x80\x80",
    "\xe0\x9f\xbf",
    "\xf0\x80\x80\x80",
    "\xf0\x8f\xbf\xbf",
    "\xf4\x90\x80\x80",
    "\xf5\x80\x80\x80",
    "\xf7\xbf\xbf\xbf",
    "\xf8\x88\x80\x80\x80",
    "\xfc\x84\x80\x80\x80\x80",
    "\x80",
    "\xbf",
    "\xe3\x81\x81\x81",
    "\xfe",
    "\xff",
    "\xe3\x41",
    "\xf0\x9f\x98",
    "\xed\xa0\x80",
    "\xef\xbb\xbf",
};

// Whole designations, the beginnings of some (as if cut), escape sequences of other uses, and a
// designation behind a spare ESC.
const char* const JIS_ESCAPES[] = {
    "\x1b$@",  "\x1b$B", "\x1b(I",  "\x1b$(D", "\x1b$(O", "\x1b$(Q",
    "\x1b$(P", "\x1b(B", "\x1b(J",  "\x1b&@",  "\x1b$",   "\x1b$(",
    "\x1b(",   "\x1b",   "\x1b[1m", "\x1b$A",  "\x1b$)C", "\x1b\x1b$B",
};

// All three texts are built at the first call, whichever is asked for, and kept for the whole run,
// so the reference stays valid. An encoding other than UTF8 and EUCJP gets the JIS text.
const std::string& encoded_characters(LogEncoding encoding) {
  static const std::string utf8 = iconv_text(every_cp932_character(7), "CP932", "UTF-8");
  static const std::string euc = iconv_text(every_cp932_character(8), "CP932", "EUC-JP-MS");
  static const std::string jis = iconv_text(every_cp932_character(9), "CP932", "ISO-2022-JP-3");
  return encoding == LogEncoding::UTF8 ? utf8 : encoding == LogEncoding::EUCJP ? euc : jis;
}

// A piece that is no character of `encoding`, or is one only in some states.
std::string odd_piece(LogEncoding encoding, std::mt19937& rng) {
  std::string s;
  switch (encoding) {
    case LogEncoding::UTF8: {
      if (pick(rng, 3) == 0) {
        const uint32_t plane = pick(rng, 17);
        // Plane 0 is limited to E000h..FFFFh, which keeps surrogates out; the other planes use all
        // 16 low bits, up to 10FFFFh.
        put_utf8(plane == 0 ? 0xE000 + pick(rng, 0x2000) : plane << 16 | (pick(rng, 0x10000)), s);
        if (pick(rng, 2)) put_utf8(0xE0000 + pick(rng, 0x80), s);  // a tag character
        return s;
      }
      return BAD_UTF8[pick(rng, std::size(BAD_UTF8))];
    }
    case LogEncoding::EUCJP: {
      // One time in three the lead is surely 8Eh or 8Fh, the single shifts of EUC-JP; otherwise it
      // is any byte from 80h. With none to two bytes after it, an 8Fh character is often cut
      // short.
      const unsigned lead = pick(rng, 3) == 0 ? 0x8E + pick(rng, 2) : 0x80 + pick(rng, 0x80);
      s += static_cast<char>(lead);
      for (unsigned n = pick(rng, 3); n > 0; --n) s += static_cast<char>(0xA0 + pick(rng, 0x60));
      return s;
    }
    default: {
      s = JIS_ESCAPES[pick(rng, std::size(JIS_ESCAPES))];
      // In a two-byte set an odd number of bytes leaves half a pair, which then meets whatever
      // piece comes next.
      for (unsigned n = pick(rng, 4); n > 0; --n)
        s += static_cast<char>(pick(rng, 8) == 0 ? 0xA0 + pick(rng, 0x60) : 0x21 + pick(rng, 0x5E));
      return s;
    }
  }
}

}  // namespace

std::string every_cp932_character(unsigned seed) {
  std::vector<std::string> all;
  for (unsigned b = 0; b < 0x100; ++b) {
    if (b < 0x80 || (b >= 0xA1 && b <= 0xDF)) {
      // ESC would start an escape sequence in JIS text, and CR and LF are kept for the line ends
      // added below.
      if (b != 0x1B && b != '\r' && b != '\n') all.push_back(std::string(1, static_cast<char>(b)));
      continue;
    }
    for (unsigned t = 0x40; t <= 0xFC; ++t)
      if (is_cp932_pair(static_cast<unsigned char>(b), static_cast<unsigned char>(t)))
        all.push_back(std::string{static_cast<char>(b), static_cast<char>(t)});
  }
  std::mt19937 rng(seed);
  std::shuffle(all.begin(), all.end(), rng);
  std::string text;
  // The line end follows every 37th whole character, so it never splits a pair.
  for (size_t k = 0; k < all.size(); ++k) {
    text += all[k];
    if (k % 37 == 36) text += "\r\n";
  }
  return text;
}

// Returns an empty string when iconv doesn't know the pair of encodings, the same result as for
// empty text.
std::string iconv_text(std::string_view text, const char* from, const char* to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1))) return {};
  std::string in(text), out;
  char* src = in.data();
  size_t left = in.size();
  char buffer[4096];
  for (;;) {
    char* dst = buffer;
    size_t room = sizeof buffer;
    // Once the input is used up, calls with no source write what returns the output to its initial
    // state, such as ESC ( B for ISO-2022-JP. The loop ends when such a call writes nothing.
    const size_t r =
        left > 0 ? iconv(cd, &src, &left, &dst, &room) : iconv(cd, nullptr, nullptr, &dst, &room);
    // Kept before the result is looked at, because iconv may have converted a good part of the
    // text before it stopped.
    out.append(buffer, static_cast<size_t>(dst - buffer));
    if (r != static_cast<size_t>(-1) && left == 0) {
      if (dst == buffer) break;
      continue;
    }
    // Only the buffer was full; src and left already stand at the next character.
    if (r == static_cast<size_t>(-1) && errno == E2BIG) continue;
    if (r == static_cast<size_t>(-1) && left > 0) {
      // A character without a form in `to`: left out whole (two bytes for a CP932 pair).
      const auto b = static_cast<unsigned char>(*src);
      // The length is judged by CP932 lead bytes whatever `from` is. The bound by left keeps a
      // lead byte at the very end from stepping past the text.
      const size_t n = std::min(
          left, b >= 0x81 && b <= 0xFC && !(b >= 0xA1 && b <= 0xDF) ? size_t{2} : size_t{1});
      src += n;
      left -= n;
    }
  }
  iconv_close(cd);
  return out;
}

const char* iconv_name(LogEncoding encoding) {
  switch (encoding) {
    case LogEncoding::UTF8: return "UTF-8";
    case LogEncoding::EUCJP: return "EUC-JP-MS";
    case LogEncoding::JIS: return "ISO-2022-JP-3";
    default: break;
  }
  return "CP932";
}

std::string every_utf8_sequence() {
  std::string s;
  const auto line = [&s](size_t k) {
    if (k % 32 == 31) s += "\r\n";
  };
  for (uint32_t c = 0; c < 0x10000; ++c) {
    put_utf8(c, s);
    line(c);
  }
  // The first row of plane 14, E0000h..E00FFh, brings in the tag characters.
  for (uint32_t plane = 1; plane <= 16; ++plane)
    for (uint32_t low : {0x0000u, 0xFF00u})
      for (uint32_t c = 0; c < 0x100; ++c) {
        put_utf8(plane << 16 | low | c, s);
        line(c);
      }
  // Each bad sequence stands once before an ASCII letter and once before a three-byte character,
  // so a decoder that takes a byte too many spoils what follows.
  for (size_t k = 0; k < std::size(BAD_UTF8); ++k) {
    s += BAD_UTF8[k];
    s += "a";
    s += BAD_UTF8[k];
    put_utf8(0x3042, s);
  }
  return s;
}

std::string every_euc_sequence() {
  std::string s;
  for (unsigned b0 = 0x80; b0 < 0x100; ++b0) {
    s += static_cast<char>(b0);
    s += '\n';
    for (unsigned b1 = 0; b1 < 0x100; ++b1) {
      s += static_cast<char>(b0);
      s += static_cast<char>(b1);
      s += '\n';
    }
  }
  // Only 8Fh leads three bytes in EUC-JP, so the second and third run through all values for it
  // alone: 65536 sequences of 4 bytes with their LF.
  for (unsigned b1 = 0; b1 < 0x100; ++b1)
    for (unsigned b2 = 0; b2 < 0x100; ++b2) {
      s += '\x8f';
      s += static_cast<char>(b1);
      s += static_cast<char>(b2);
      s += '\n';
    }
  return s;
}

std::string every_jis_pair() {
  std::string s;
  // Each row has its own designation and goes back to ASCII before CR LF, so a pair misread in one
  // row can't shift the next.
  for (const char* set : {"\x1b$B", "\x1b$@", "\x1b$(D", "\x1b$(O", "\x1b$(Q", "\x1b$(P"})
    for (unsigned row = 0x21; row <= 0x7E; ++row) {
      s += set;
      for (unsigned cell = 0x21; cell <= 0x7E; ++cell) {
        s += static_cast<char>(row);
        s += static_cast<char>(cell);
      }
      s += "\x1b(B\r\n";
    }
  s += "\x1b(I";
  for (unsigned b = 0x21; b <= 0x7E; ++b) s += static_cast<char>(b);
  s += "\x1b(J\r\n";
  return s;
}

std::string random_encoded_text(LogEncoding encoding, unsigned seed, size_t size) {
  std::mt19937 rng(seed);
  const std::string& chars = encoded_characters(encoding);
  std::string s;
  // The last piece isn't trimmed: a slice of 200 bytes added at size - 1 ends 199 bytes past
  // `size`.
  while (s.size() < size) {
    switch (pick(rng, 8)) {
      case 0:
      case 1:
      case 2: {  // characters, from any byte: the first may be cut
        const size_t from = pick(rng, chars.size());
        // A JIS slice may start after its designation and is then read in whatever set the text
        // before it left active.
        s += chars.substr(from, 1 + pick(rng, 200));
        break;
      }
      case 3: s += "00001/00000 ABC01234  name        title\r\n"; break;
      case 4:
        // The length is given because the literal holds a zero byte, which would otherwise end it.
        s += std::string_view("\r\n\n\r\x1a\0 \t", 8).substr(pick(rng, 8), 1 + pick(rng, 3));
        break;
      case 5: s += static_cast<char>(pick(rng, 0x100)); break;
      default: s += odd_piece(encoding, rng); break;
    }
  }
  return s;
}

// For "abc" and "abd" k is 2, and the expected bytes show as "61 62 [63 ": up to eight before the
// difference and eight from it on. When one text is the beginning of the other, k is the shorter
// length and that side has no bracket.
std::string first_difference(std::string_view expected, std::string_view actual) {
  if (expected == actual) return {};
  size_t k = 0;
  while (k < expected.size() && k < actual.size() && expected[k] == actual[k]) ++k;
  const auto hex = [k](std::string_view s) {
    std::string h;
    for (size_t i = k >= 8 ? k - 8 : 0; i < std::min(s.size(), k + 8); ++i) {
      char b[4];
      std::snprintf(b, sizeof b, "%02X ", static_cast<unsigned char>(s[i]));
      h += (i == k ? "[" : "") + std::string(b);
    }
    return h;
  };
  return "sizes " + std::to_string(expected.size()) + " and " + std::to_string(actual.size()) +
         ", first difference at " + std::to_string(k) + ": expected " + hex(expected) + " actual " +
         hex(actual);
}
