#include "speech/speech_line_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

SigpipeGuard::SigpipeGuard() {
  sigset_t pipe_set, old_set;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);
  was_blocked_ = sigismember(&old_set, SIGPIPE) == 1;
  sigset_t pending;
  sigpending(&pending);
  was_pending_ = sigismember(&pending, SIGPIPE) == 1;
}

SigpipeGuard::~SigpipeGuard() {
  sigset_t pipe_set;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  if (!was_pending_) {
    // A SIGPIPE raised by our own writes is pending now: take it before unblocking.
    const timespec zero = {0, 0};
    while (sigtimedwait(&pipe_set, nullptr, &zero) == SIGPIPE) {}
  }
  if (!was_blocked_) pthread_sigmask(SIG_UNBLOCK, &pipe_set, nullptr);
}

bool append_line_nonblocking(const std::string& path, std::string_view line) {
  if (path.empty()) return false;
  // O_NONBLOCK: opening a FIFO without a reader fails with ENXIO instead of waiting, and
  // a full pipe refuses the write instead of waiting for room.
  int fd =
      open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  std::string out(line);
  out += '\n';
  bool ok;
  {
    SigpipeGuard guard;
    ssize_t n;
    do {
      n = write(fd, out.data(), out.size());
    } while (n < 0 && errno == EINTR);
    ok = n == static_cast<ssize_t>(out.size());
  }
  close(fd);
  return ok;
}
