// Reading a whole range of a file: pread(2) may give only part of it, or be cut short by
// a signal; read_whole_at goes on until the range is read, the file ends or a read fails.
#pragma once

#include <cstddef>
#include <cstdint>

struct WholeRead {
  size_t size = 0;      // bytes read: fewer than asked at the file's end or on a failure
  bool failed = false;  // a read failed (what came before it is in `size`)
};

// Reads up to `size` bytes of `fd` from `offset` into `out`; the descriptor's offset is
// left alone.
WholeRead read_whole_at(int fd, char* out, size_t size, uint64_t offset);
