// Replacing a file whole (the state files, the window's screenshots): what is written goes
// to a temporary file beside the target, "<target>.<pid>.new", which takes the target's
// place by a rename only once it is wholly written, so that a reader never sees half a
// file and a failure leaves the old file as it was.
//
// - The target is a resolved name (resolve_links in text/writable_file.h names it). One
//   that is not a regular file, that this user may not write or that has no write bit at
//   all is left as it is.
// - The temporary file is created exclusively and never through a link, mode 0600 while
//   it is written; before the rename it gets the old file's mode (a new file gets 0666
//   less the umask).
// - While it exists it is named for removal at a termination (text/temporary_files.h).
//   One that a run ended outright (SIGKILL, a crash) left behind is removed by the next
//   replacement of the same target: a regular file of this user whose name is the
//   target's, a process number and ".new", when that process is gone. Nothing else is
//   removed: another user's file, a link, or the file of a run still going stay.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

#include "text/temporary_files.h"

class ReplacementFile {
 public:
  ReplacementFile() = default;
  // A temporary file not committed is removed.
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Looks at `target` and creates the temporary file beside it; false with errno set
  // (EACCES for a target the user may not write, EISDIR or EINVAL for one that is not a
  // regular file, EEXIST when the temporary name is taken by something not removed).
  bool open(const std::string& target);
  // The temporary file, open for writing (-1 before open or after commit).
  int fd() const { return fd_; }
  // The temporary file's name.
  const std::string& temporary_name() const { return temp_; }
  // Gives the temporary file its mode, with `sync` has its data put on the disk first,
  // closes it and renames it over the target. False with errno set; the temporary file is
  // removed then.
  bool commit(bool sync);

 private:
  void discard();

  std::string target_;
  std::string temp_;
  mode_t mode_ = 0;
  int fd_ = -1;
  std::optional<TemporaryFileName> removed_at_termination_;
};

// Removes what runs ended outright left of their replacements of `target`, as above.
void remove_stale_replacements(const std::string& target);
