#include "text/file_lock.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <sys/file.h>
#include <sys/stat.h>

#include "text/writable_file.h"

namespace {

// Attempts before giving up on a lock file that is removed or replaced again and again.
constexpr int OPEN_ATTEMPTS = 16;
constexpr long POLL_MS = 10;

// How one attempt to open the lock file ended.
enum class Opened { YES, AGAIN, REFUSED, FAILED };

void sleep_ms(long ms) {
  timespec t{.tv_sec = ms / 1000, .tv_nsec = (ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {}
}

// Whether a failed open of the name says that something else is there: a link planted
// by someone else (EACCES, as for a file this user may not open), a link met at the last
// step, a directory or another file that is not a regular one.
bool taken_by_something_else(int error) {
  return error == EACCES || error == ELOOP || error == EISDIR || error == EINVAL;
}

// Opens the lock file, creating it when missing; `*fd` is set on YES.
Opened open_lock_file(const std::string& path, int* fd) {
  *fd = open_writable_file(path, O_RDWR, 0);
  if (*fd < 0 && errno != ENOENT)
    return taken_by_something_else(errno) ? Opened::REFUSED : Opened::FAILED;
  if (*fd < 0) {
    *fd = open_writable_file(path, O_RDWR | O_CREAT | O_EXCL, 0600);
    if (*fd < 0) return errno == EEXIST ? Opened::AGAIN : Opened::FAILED;
  }
  struct stat st;
  if (fstat(*fd, &st) != 0) return Opened::FAILED;
  if (st.st_uid != geteuid()) {
    errno = EPERM;
    return Opened::REFUSED;
  }
  // Nobody else may open it, so nobody else can hold the lock.
  if ((st.st_mode & 077) != 0 && fchmod(*fd, 0600) != 0) return Opened::FAILED;
  return Opened::YES;
}

// Whether the name still leads to the open file `fd`.
bool names_the_file(const std::string& path, int fd) {
  struct stat held, named;
  return fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// Polls for the lock until `deadline`: LOCKED, BUSY when another run held it all along,
// or FAILED (errno set).
FileLockState wait_for_lock(int fd, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return FileLockState::LOCKED;
    if (errno != EWOULDBLOCK && errno != EINTR) return FileLockState::FAILED;
    if (std::chrono::steady_clock::now() >= deadline) return FileLockState::BUSY;
    sleep_ms(POLL_MS);
  }
}

}  // namespace

FileLock::FileLock(const std::string& file, int wait_ms) : path_(file + ".lock") {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (int attempt = 0; attempt < OPEN_ATTEMPTS; ++attempt) {
    int fd = -1;
    const Opened opened = open_lock_file(path_, &fd);
    error_ = errno;
    if (opened == Opened::AGAIN) continue;
    if (opened != Opened::YES) {
      if (fd >= 0) ::close(fd);
      state_ = opened == Opened::REFUSED ? FileLockState::REFUSED : FileLockState::FAILED;
      return;
    }
    const FileLockState waited = wait_for_lock(fd, deadline);
    if (waited != FileLockState::LOCKED) {
      error_ = waited == FileLockState::FAILED ? errno : 0;
      state_ = waited;
      ::close(fd);
      return;
    }
    if (names_the_file(path_, fd)) {
      fd_ = fd;
      error_ = 0;
      state_ = FileLockState::LOCKED;
      return;
    }
    ::close(fd);  // removed or replaced while this run waited: the new one is locked
  }
  error_ = EAGAIN;
  state_ = FileLockState::FAILED;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}
