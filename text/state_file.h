// Small state files that the user's runs share (the recent-files history): reached through
// the user's own links (resolve_links in text/writable_file.h names the file), locked
// while they change, replaced whole or not at all.
//
// - StateFileLock holds an exclusive lock on "<file>.lock" beside the file (created when
//   missing, never through a link), so that two runs change the file one after the other.
// - replace_state_file writes a new file beside the old one in text mode (LF as CR LF),
//   with the old file's mode (a new file gets 0666 less the umask), and renames it over
//   the old one only once wholly written: a full disk or any failure leaves the old file
//   as it was. A file the user may not write (no permission, or no write bit at all) is
//   left as it is.
#pragma once

#include <string>
#include <string_view>

class StateFileLock {
 public:
  // Waits up to about `wait_ms` for the lock; locked() says whether it was had.
  explicit StateFileLock(const std::string& file, int wait_ms = 3000);
  ~StateFileLock();
  StateFileLock(const StateFileLock&) = delete;
  StateFileLock& operator=(const StateFileLock&) = delete;
  bool locked() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Replaces `target` (a resolved name) with `text`. False when nothing was changed.
bool replace_state_file(const std::string& target, std::string_view text);
