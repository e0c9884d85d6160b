#include "text/spool_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

std::string spool_directory() {
  const char* env = std::getenv("TMPDIR");
  return env && *env ? std::string(env) : std::string("/tmp");
}

int open_spool_file() {
  const std::string dir = spool_directory();
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // Where O_TMPFILE fails, a named file is made and unlinked at once; the descriptor keeps it
  // alive.
  std::string name = dir + "/tanlog-XXXXXX";
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) unlink(name.c_str());
  return fd;
}

namespace {

// Writes all n bytes through `put_some` (a write or a pwrite), which returns what it took.
template <typename Put>
SpoolWrite write_all(const char* p, size_t n, Put put_some) {
  while (n > 0) {
    const ssize_t put = put_some(p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
      return SpoolWrite::NO_ROOM;
    // A write that takes nothing has met the end of the room too.
    if (put == 0) return SpoolWrite::NO_ROOM;
    if (put < 0) return SpoolWrite::FAILED;
    p += put;
    n -= static_cast<size_t>(put);
  }
  return SpoolWrite::WRITTEN;
}

}  // namespace

SpoolWrite write_spool(int fd, const char* p, size_t n) {
  return write_all(p, n, [fd](const char* q, size_t m) { return ::write(fd, q, m); });
}

SpoolWrite write_spool_at(int fd, const char* p, size_t n, uint64_t offset) {
  const char* first = p;
  return write_all(p, n, [fd, first, offset](const char* q, size_t m) {
    return ::pwrite(fd, q, m, static_cast<off_t>(offset + static_cast<uint64_t>(q - first)));
  });
}
