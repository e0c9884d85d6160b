// A fast filter for finding a search text in large blocks of a log: the positions whose
// bytes may begin a match, 64 positions at a time (the widest vectors the processor has).
//
// A position passes when its byte and the one after it may be the first bytes of a form
// of the text's first characters (SearchText::pairs) and, with AVX2, AVX-512 or byte by
// byte, the two after those may follow them (SearchText::thirds, fourths); every match
// begins at such a position, and a few other positions pass too. Whether a match begins there, and
// at a character start, is left to the caller.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/search_text.h"

class SearchSweep {
 public:
  // `widest` caps the vectors used, in bytes (64, 32, 16; 1 byte by byte): the processor's
  // widest below it serve.
  explicit SearchSweep(const SearchText& text, unsigned widest = 64)
      : text_(text), widest_(widest) {}

  // Looks at block[0, size) from now on; the bytes must not change until the next start.
  void start(const char* block, size_t size) {
    block_ = block;
    size_ = size;
    chunk_ = SIZE_MAX;
  }
  // The first position at or after `from` that passes, or the block's size. A position
  // too near the end to look at its next byte passes when its own byte does.
  size_t next(size_t from) {
    if (chunk_ == SIZE_MAX || from < chunk_ || from >= chunk_ + 64) {
      if (from >= size_) return size_;
      load(from);
    } else {
      mask_ &= ~uint64_t{0} << (from - chunk_);
    }
    while (mask_ == 0) {
      if (chunk_ + 64 >= size_) return size_;
      load(chunk_ + 64);
    }
    return chunk_ + static_cast<size_t>(__builtin_ctzll(mask_));
  }

 private:
  // Sets chunk_ and mask_ to the 64 positions from `at`, or to a later chunk when none
  // of those between passes.
  void load(size_t at);
  const SearchText& text_;
  unsigned widest_;
  const char* block_ = nullptr;
  size_t size_ = 0;
  size_t chunk_ = SIZE_MAX;  // the position of bit 0 of mask_
  uint64_t mask_ = 0;        // positions chunk_ + k that pass, for the bits k set
};
