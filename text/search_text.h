// A search text and the finding of it in Shift-JIS text.
//
// A SearchText is made once from what the user typed (Shift-JIS, or UTF-8 converted to
// Shift-JIS) and then looked for in any stretch of bytes: a title, a line, a whole block
// of a log. It matches where the folded characters of a text (text/sjis_fold.h: ASCII
// letters in either case, full-width and half-width letters, digits and katakana alike)
// equal its own, beginning at a character start: characters are counted from the start
// of the stretch given, so a trail byte is never taken for the start of a character. A
// line end is no character of any search text, so a match never joins two lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Longest search text, in characters.
constexpr size_t SEARCH_TEXT_MAX_CHARS = 200;

struct SearchText {
  std::string sjis;             // the text as given, in Shift-JIS
  std::vector<uint16_t> units;  // its characters, folded
  size_t raw_max = 0;           // most bytes a match can take in a text

  // The filter of SearchSweep (text/search_sweep.h): a match begins with `first`, followed by one
  // of `seconds` (any byte when there are none), then bytes of the classes of `thirds`
  // and `fourths` below.
  struct Pair {
    unsigned char first = 0;
    unsigned char seconds[8] = {};
    int second_count = 0;
  };
  Pair pairs[8];
  int pair_count = 0;
  // The pairs as nibble tables, each twice (one copy per half of a 32-byte vector): a
  // byte b is in the class of bits low[b & 15] & high[b >> 4], bit k for pair k, as the
  // first byte of a match (firsts) or as the byte after it (seconds).
  struct NibbleTables {
    alignas(32) unsigned char low[32] = {};
    alignas(32) unsigned char high[32] = {};
    void add(unsigned char b, unsigned bit) {
      low[b & 15] |= static_cast<unsigned char>(bit);
      low[16 + (b & 15)] |= static_cast<unsigned char>(bit);
      high[b >> 4] |= static_cast<unsigned char>(bit);
      high[16 + (b >> 4)] |= static_cast<unsigned char>(bit);
    }
    unsigned char classes(unsigned char b) const { return low[b & 15] & high[b >> 4]; }
  };
  NibbleTables firsts, seconds;
  // The same for the two bytes after those, by the pair the first two bytes are of:
  // every byte the forms of the following characters may put there (any byte past the
  // end of the text).
  NibbleTables thirds, fourths;
};

enum class SearchTextError {
  NONE,
  EMPTY,              // no character
  CONTROL_CHARACTER,  // a byte below 20h other than TAB, or DEL: no line holds it
  TOO_LONG,           // more than SEARCH_TEXT_MAX_CHARS characters
  NO_SHIFT_JIS_FORM,  // (UTF-8 only) a character Shift-JIS has not, or broken UTF-8
};

// Makes the search text of a Shift-JIS text; `out` is set only when the result is NONE.
SearchTextError make_search_text(std::string_view sjis, SearchText* out);
// The same for text typed in UTF-8: it is converted to Shift-JIS first. For
// NO_SHIFT_JIS_FORM, *bad (when given) receives the first character that could not be
// converted, as UTF-8 (or the broken bytes).
SearchTextError search_text_from_utf8(std::string_view utf8, SearchText* out,
                                      std::string* bad = nullptr);

// The byte length of the match that begins at p (taken to be a character start), of
// which `left` bytes may be read; 0 when none begins there.
size_t match_search_text_at(const SearchText& text, const char* p, size_t left);

// The first match in s[0, length), characters counted from s[0]: its offset, or
// SEARCH_NOT_FOUND. *match_length (when given) receives its byte length.
constexpr size_t SEARCH_NOT_FOUND = static_cast<size_t>(-1);
size_t find_search_text(const SearchText& text, const char* s, size_t length,
                        size_t* match_length = nullptr);
