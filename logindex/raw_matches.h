// The places where a search text matches in the raw bytes of a log, found in the sweep
// of the scan that makes the title index (logindex/line_scanner.h): the log is read once
// for both, and MessageSearch then reads only the messages around them.
//
// A raw match is a match (match_search_text_at) at a byte of the file, counted as a
// character start from the last byte before it after which a character always begins.
// Where the text of a message begins between that byte and the match (a title line in
// the middle of a long line, a KZ body), the count may not hold: the reader then looks at
// the message itself. A place too near the end of the bytes the sweep may read to tell
// whether a match begins there is given as a match that may begin there (uncounted).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "logindex/line_scanner.h"
#include "text/search_sweep.h"
#include "text/search_text.h"

// 16 bytes: a text found on nearly every line has millions of them.
struct RawMatch {
  uint64_t offset = 0;         // the match's first byte
  uint32_t counted_back = 0;   // its character start was counted from offset - counted_back
  bool counted = false;        // a byte after which a character begins was found
  bool at_char_start = false;  // the match begins at a character start, counted so
  uint64_t counted_from() const { return offset - counted_back; }
};

struct RawMatches {
  std::vector<RawMatch> found;  // in file order
  uint64_t until = 0;           // raw offset where the sweep ended: found holds all before
  bool whole = false;           // the sweep reached the end of the log's text
  bool failed = false;          // a read failed
};

// Appends `later`, the matches of the bytes from the raw offset `later_from` on, to
// `first`, holding at most `max` of them. Nothing is appended when `first` stopped short
// of later_from (it held `max` matches, or failed): its `until` then tells where a reader
// must go on by itself.
void append_raw_matches(RawMatches& first, const RawMatches& later, uint64_t later_from,
                        size_t max);

// Finds the raw matches in the bytes a scanner sweeps, from the raw offset `from` (where
// the scanner begins, at a line start) on, until `max` are found.
class RawMatchFinder final : public SweptBytes {
 public:
  RawMatchFinder(const SearchText& text, uint64_t from, size_t max);
  void swept(const char* p, size_t size, size_t readable, uint64_t offset) override;
  // The sweep reached the end of the log's text: the matches are whole, unless `max`
  // were found.
  void reached_end() { matches_.whole = matches_.found.size() < max_; }
  RawMatches& matches() { return matches_; }

 private:
  const SearchText& text_;
  SearchSweep candidates_;
  size_t max_;
  RawMatches matches_;
};
