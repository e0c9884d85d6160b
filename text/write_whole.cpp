/*
 * Loops on write(2), moving past whatever each call took.
 */
#include "text/write_whole.h"

#include <unistd.h>

#include <cerrno>

int write_whole(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t put = ::write(fd, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    // A zero return sets no errno, and retrying might never end.
    if (put == 0) return EIO;
    p += put;
    n -= static_cast<size_t>(put);
  }
  return 0;
}
