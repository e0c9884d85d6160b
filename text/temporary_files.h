// Temporary files that must not outlive the program: a file that exists only while one step
// runs (the reply file while its command runs, a state file being replaced) is named here
// for that time, and a program ended by SIGTERM, SIGHUP or SIGINT (text/break_guard.h)
// removes it on the way out. Removing it in the usual way stays with the step.
#pragma once

#include <string>

// Names `path` for removal at a termination while the object lives; forgets it again at
// the end of the scope (the file itself is left alone then). Up to 8 names at a time; a
// path longer than PATH_MAX, or a ninth name, is not covered.
class TemporaryFileName {
 public:
  explicit TemporaryFileName(const std::string& path);
  ~TemporaryFileName();
  TemporaryFileName(const TemporaryFileName&) = delete;
  TemporaryFileName& operator=(const TemporaryFileName&) = delete;

 private:
  int slot_ = -1;
};

// Removes every file named now. Async-signal-safe (unlink alone); the termination cleanup.
void remove_temporary_files();
