#include "logindex/raw_matches.h"

#include <algorithm>

#include "text/sjis_fold.h"

namespace {

// The match at p[at] of a stretch at raw offset `base`, its character start counted back
// to the last byte before it after which a character always begins.
RawMatch raw_match(const char* stretch, size_t at, uint64_t base) {
  const auto* p = reinterpret_cast<const unsigned char*>(stretch);
  size_t k = at;
  while (k > 0 && !is_sjis_sync_byte(p[k - 1])) --k;
  RawMatch m;
  m.offset = base + at;
  m.counted_back = static_cast<uint32_t>(std::min<size_t>(at - k, UINT32_MAX));
  // Counted from too far back to be told, the match may begin here.
  m.counted = (k > 0 || base == 0) && at - k <= UINT32_MAX;
  while (k < at) k += sjis_char_length(p + k, at + 1 - k);
  m.at_char_start = k == at;
  return m;
}

}  // namespace

void append_raw_matches(RawMatches& first, const RawMatches& later, uint64_t later_from,
                        size_t max) {
  if (first.failed || first.whole || first.until != later_from || first.found.size() >= max) return;
  for (const RawMatch& m : later.found) {
    first.found.push_back(m);
    if (first.found.size() == max) {
      first.until = m.offset + 1;
      return;
    }
  }
  first.until = later.until;
  first.whole = later.whole;
  first.failed = later.failed;
}

RawMatchFinder::RawMatchFinder(const SearchText& text, uint64_t from, size_t max)
    : text_(text), candidates_(text), max_(max) {
  matches_.until = from;
}

void RawMatchFinder::swept(const char* p, size_t size, size_t readable, uint64_t offset) {
  if (matches_.found.size() >= max_) return;
  candidates_.start(p, readable);
  for (size_t at = candidates_.next(0); at < size; at = candidates_.next(at + 1)) {
    const size_t left = readable - at;
    if (match_search_text_at(text_, p + at, left) != 0)
      matches_.found.push_back(raw_match(p, at, offset));
    else if (left < text_.raw_max)
      // The bytes that would tell are not here yet: a match may begin here.
      matches_.found.push_back(RawMatch{.offset = offset + at});
    else
      continue;
    if (matches_.found.size() == max_) {
      matches_.until = offset + at + 1;
      return;
    }
  }
  matches_.until = offset + size;
}
