// Gzip data decompressed as it is read: one member, or several one after the other (as
// `cat a.gz b.gz` makes them). zlib checks each member's CRC-32 and length against its
// trailer; data that is whole ends exactly where a member ends, so that a cut file, bytes
// after the last member that are no member, or a member that fails its check are all
// found before the data is taken as whole.
#pragma once

#include <zlib.h>

#include <cstddef>

enum class GzipStep {
  MADE,         // bytes were decompressed into the output
  NEEDS_INPUT,  // every byte given has been used: give the next piece
  BAD_DATA,     // not gzip data, or a member that fails its check
};

class GzipDecoder {
 public:
  GzipDecoder();
  ~GzipDecoder();
  GzipDecoder(const GzipDecoder&) = delete;
  GzipDecoder& operator=(const GzipDecoder&) = delete;

  // False when zlib could not be set up (no memory): then every step is BAD_DATA.
  bool ready() const { return ready_; }
  // The next piece of input, once the one before has been used up (NEEDS_INPUT). It is
  // read where it lies: it must stay there until then.
  void give(const char* in, size_t size);
  // Decompresses what was given into `out` (room bytes): MADE with `made` > 0, or
  // NEEDS_INPUT (made 0) or BAD_DATA.
  GzipStep take(char* out, size_t room, size_t& made);
  // True when the input given so far ends where a member ends, and there was one.
  bool whole() const { return member_ended_ && z_.avail_in == 0; }

 private:
  z_stream z_{};
  bool ready_ = false;
  bool member_ended_ = false;  // the last member begun is whole
};
