#include "text/writable_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <sys/stat.h>

namespace {

constexpr int MAX_LINKS = 40;  // as the kernel allows in one lookup

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The protected-links rule for the link `link` (lstat in `st`).
bool link_may_be_followed(const std::string& link, const struct stat& st) {
  struct stat dir;
  if (stat(directory_of(link).c_str(), &dir) != 0) return false;
  const bool shared_sticky = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
  return !shared_sticky || st.st_uid == geteuid() || st.st_uid == dir.st_uid;
}

// The errno that tells a file which is not a regular one.
int not_regular_error(mode_t mode) { return S_ISDIR(mode) ? EISDIR : EINVAL; }

}  // namespace

bool resolve_links(const std::string& path, std::string* target) {
  std::string at = path;
  for (int hops = 0; hops <= MAX_LINKS; ++hops) {
    struct stat st;
    if (lstat(at.c_str(), &st) != 0) {
      if (errno != ENOENT) return false;
      *target = at;  // created there when written
      return true;
    }
    if (!S_ISLNK(st.st_mode)) {
      *target = at;
      return true;
    }
    if (!link_may_be_followed(at, st)) {
      errno = EACCES;
      return false;
    }
    std::string to(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = readlink(at.c_str(), to.data(), to.size());
    if (n <= 0 || static_cast<size_t>(n) >= to.size()) {
      if (n >= 0) errno = ENAMETOOLONG;
      return false;
    }
    to.resize(static_cast<size_t>(n));
    at = to[0] == '/' ? to : directory_of(at) + "/" + to;
  }
  errno = ELOOP;
  return false;
}

int open_writable_file(const std::string& path, int flags, mode_t mode) {
  std::string target;
  if (!resolve_links(path, &target)) return -1;
  struct stat st;
  // A FIFO would wait for a reader, a device may do anything when opened: neither is.
  if (lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    errno = S_ISLNK(st.st_mode) ? ELOOP : not_regular_error(st.st_mode);
    return -1;
  }
  // Whatever took the name since it was looked at is not waited on or followed either.
  const int fd =
      ::open(target.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) {
    if (errno == ENXIO) errno = EINVAL;  // a FIFO without a reader
    return -1;
  }
  const bool looked = fstat(fd, &st) == 0;
  if (!looked || !S_ISREG(st.st_mode)) {
    const int e = looked ? not_regular_error(st.st_mode) : errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  const int status = fcntl(fd, F_GETFL);
  if (status >= 0) (void)fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}
