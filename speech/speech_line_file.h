// Appending one line to a file, a device or a FIFO without ever blocking or failing loudly.
//
// The path is opened for each line (so a reader that comes later, or a directory made
// later, is found), written with one write() and closed. A FIFO without a reader, a full
// pipe, a full disk, a missing directory or any other failure drops the line; SIGPIPE is
// never raised. Returns whether the whole line was written.
#pragma once

#include <string>
#include <string_view>

bool append_line_nonblocking(const std::string& path, std::string_view line);

// Blocks SIGPIPE in this thread while it lives, and discards a SIGPIPE raised meanwhile,
// so that writing to a pipe or socket whose reader is gone gives EPIPE and nothing else.
class SigpipeGuard {
 public:
  SigpipeGuard();
  ~SigpipeGuard();
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

 private:
  bool was_pending_ = false;
  bool was_blocked_ = false;
};
