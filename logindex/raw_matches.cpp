#include "logindex/raw_matches.h"

#include <algorithm>
#include <cstring>

#include "text/mapped_file.h"
#include "text/search_sweep.h"
#include "text/sjis_fold.h"

namespace {

// The file is looked at WINDOW bytes at a time, each mapped with WINDOW_AFTER more.
constexpr uint64_t WINDOW = 4 * 1024 * 1024;
constexpr uint64_t WINDOW_AFTER = MappedFile::WINDOW_ALIGN;
static_assert(WINDOW % MappedFile::WINDOW_ALIGN == 0 && 2 * SEARCH_TEXT_MAX_CHARS < WINDOW_AFTER);

RawMatch raw_match(const char* window, size_t at, uint64_t base) {
  const auto* p = reinterpret_cast<const unsigned char*>(window);
  size_t k = at;
  while (k > 0 && !is_sjis_sync_byte(p[k - 1])) --k;
  RawMatch m;
  m.offset = base + at;
  m.counted_from = base + k;
  m.counted = k > 0 || base == 0;
  while (k < at) k += sjis_char_length(p + k, at + 1 - k);
  m.at_char_start = k == at;
  return m;
}

}  // namespace

RawMatches find_raw_matches(const SearchText& text, const std::string& path, size_t max) {
  RawMatches result;
  MappedFile file;
  if (!file.open(path)) {
    result.failed = true;
    return result;
  }
  SearchSweep candidates(text);
  uint64_t stop = file.size();  // the first 1Ah, or the end of the file
  for (uint64_t base = 0; base < stop; base += WINDOW) {
    // A window and enough bytes after it for a match that begins in it.
    const size_t length =
        static_cast<size_t>(std::min<uint64_t>(WINDOW + WINDOW_AFTER, file.size() - base));
    const char* window = file.map(base, length);
    if (!window) {
      result.failed = true;
      result.until = base;
      return result;
    }
    if (const void* z =
            std::memchr(window, 0x1A, static_cast<size_t>(std::min<uint64_t>(length, stop - base))))
      stop = base + static_cast<uint64_t>(static_cast<const char*>(z) - window);
    const size_t size = static_cast<size_t>(std::min<uint64_t>(length, stop - base));
    const size_t limit = static_cast<size_t>(std::min<uint64_t>(WINDOW, size));
    candidates.start(window, size);
    for (size_t at = candidates.next(0); at < limit; at = candidates.next(at + 1)) {
      if (match_search_text_at(text, window + at, size - at) == 0) continue;
      result.found.push_back(raw_match(window, at, base));
      if (result.found.size() == max) {
        result.until = base + at + 1;
        return result;
      }
    }
  }
  result.until = stop;
  result.whole = true;
  return result;
}
