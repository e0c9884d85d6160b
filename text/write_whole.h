// Writing a whole buffer to a descriptor: write(2) may take only part of it, or be cut
// short by a signal; write_whole goes on until every byte is written or a write fails.
#pragma once

#include <cstddef>

// Writes the n bytes at p to fd. Returns 0 when all of them are written, else the errno
// of the write that failed (EIO for one that took nothing).
int write_whole(int fd, const char* p, size_t n);
