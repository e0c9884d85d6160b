#include "text/state_file.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>

#include "text/temporary_files.h"
#include "text/text_stream.h"

namespace {

mode_t current_umask() {
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}

void sleep_ms(long ms) {
  timespec t{.tv_sec = ms / 1000, .tv_nsec = (ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {}
}

}  // namespace

StateFileLock::StateFileLock(const std::string& file, int wait_ms) {
  const std::string name = file + ".lock";
  const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return;
  }
  // Another run holds the lock only while it rewrites a small file.
  for (int waited = 0;; waited += 10) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return;
    }
    if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= wait_ms) break;
    sleep_ms(10);
  }
  ::close(fd);
}

StateFileLock::~StateFileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

bool replace_state_file(const std::string& target, std::string_view text) {
  mode_t mode = 0666 & ~current_umask();
  struct stat st;
  if (stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return false;
    // Not writable to this user, or made read-only on purpose: it stays as it is.
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 || (st.st_mode & 0222) == 0)
      return false;
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    return false;
  }
  const std::string temp = target + "." + std::to_string(getpid()) + ".new";
  const TemporaryFileName removed_at_termination(temp);
  unlink(temp.c_str());
  TextStream out;
  if (!out.open(temp, StreamMode::CreateNew)) return false;
  // On the disk before it takes the old file's place.
  bool ok = out.write(text) && out.sync();
  ok = out.close() && ok;
  ok = ok && chmod(temp.c_str(), mode) == 0;
  if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}
