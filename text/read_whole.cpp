/*
 * Each pass asks pread for the bytes still lacking, at a position moved on by those already read.
 */
#include "text/read_whole.h"

#include <unistd.h>

#include <cerrno>

WholeRead read_whole_at(int fd, char* out, size_t size, uint64_t offset) {
  WholeRead r;
  while (r.size < size) {
    const ssize_t got =
        ::pread(fd, out + r.size, size - r.size, static_cast<off_t>(offset + r.size));
    // Nothing was read: the same range is asked for again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) r.failed = true;
    if (got <= 0) break;
    r.size += static_cast<size_t>(got);
  }
  return r;
}
