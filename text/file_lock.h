// A lock that only this user can hold, for the runs of one user that change one file in
// turn (the history, the search texts, the reply pad).
//
// The lock is an flock(2) on "<file>.lock" beside the file, a regular file of this user
// that nobody else may open (mode 0600), created so when missing. A lock on a file that
// others may read could be held by anyone who can read it (flock, and fcntl read locks,
// need no write access), and would keep this user's runs waiting for ever.
//
// - The lock file is opened as every written file is (text/writable_file.h): through the
//   user's own links only, never waiting on a FIFO or opening a device.
// - A lock file that is not this user's regular file (a link or a FIFO planted in a
//   shared directory, a file another user made there) is refused, REFUSED with the
//   reason in error(): the file is then not changed, and the caller says so. A lock file
//   of this user that others may open (one an older run made) is made 0600.
// - Once locked, the name is looked at again: a lock file removed or replaced meanwhile
//   is opened and locked afresh.
// - Closing releases the lock; so does the end of the process, however it ends.
#pragma once

#include <string>

enum class FileLockState {
  LOCKED,   // held until the object goes
  BUSY,     // another run held it for the whole wait
  REFUSED,  // the lock file is not this user's own file; error() tells why
  FAILED,   // it could not be made or opened (error()), e.g. in a directory not writable
};

class FileLock {
 public:
  // Waits up to about `wait_ms` for the lock on "<file>.lock".
  FileLock(const std::string& file, int wait_ms);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  FileLockState state() const { return state_; }
  bool locked() const { return state_ == FileLockState::LOCKED; }
  // errno of REFUSED (EACCES for a link planted by someone else, ELOOP, EINVAL, EISDIR for
  // a link, a special file or a directory at the name, EPERM for another user's file) or
  // of FAILED; 0 otherwise.
  int error() const { return error_; }
  // The lock file, open for reading and writing while locked (else -1): a small record
  // that belongs with the lock may be kept in it.
  int fd() const { return fd_; }
  // "<file>.lock"
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  FileLockState state_ = FileLockState::FAILED;
  int error_ = 0;
  int fd_ = -1;
};
