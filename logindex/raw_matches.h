// The places where a search text matches in the raw bytes of a log, found by one sweep
// that needs no title index: it can run beside the scan that makes the index (on a stream
// of its own), and MessageSearch then reads only the messages around them.
//
// A raw match is a match (match_search_text_at) at a byte of the file, counted as a
// character start from the last byte before it after which a character always begins.
// Where the text of a message begins between that byte and the match (a title line in
// the middle of a long line, a KZ body), the count may not hold: the reader then looks at
// the message itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "text/search_text.h"

struct RawMatch {
  uint64_t offset = 0;         // the match's first byte
  uint64_t counted_from = 0;   // where its character start was counted from
  bool counted = false;        // a byte after which a character begins was found
  bool at_char_start = false;  // the match begins at a character start, counted so
};

struct RawMatches {
  std::vector<RawMatch> found;  // in file order
  uint64_t until = 0;           // raw offset where the sweep ended: found holds all before
  bool whole = false;           // the sweep reached the end of the file
  bool failed = false;          // a read failed
};

// Sweeps the regular file at `path` from its start up to its first 1Ah byte (where the
// text of a log ends) or its end, or until `max` matches are found. The file is looked at
// through memory mappings of a few MiB at a time; a file that cannot be mapped gives a
// failed result.
RawMatches find_raw_matches(const SearchText& text, const std::string& path, size_t max);
