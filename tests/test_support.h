// Helpers for the tests: scratch directories, files with exact bytes, and running the
// real programs with their output and exit status captured.
#pragma once

#include <cstdlib>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <sys/types.h>
#include <vector>

// A fresh directory under $TMPDIR (or /tmp), removed with its contents on destruction.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

void write_bytes(const std::string& path, const std::string& bytes);
std::string read_bytes(const std::string& path);
// True when the speech log a `log:PATH` driver writes holds `text` as a line of its own.
bool speech_log_says(const std::string& path, const std::string& text);

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};
// Runs argv[0] with the arguments (no shell), standard input from /dev/null, with
// `env` entries ("NAME=value") added to the environment.
RunResult run_program(const std::vector<std::string>& argv,
                      const std::vector<std::string>& env = {});

// Forks a child that runs `body` and ends with its result (0-255): as the user `uid` (and
// the group of that number, no other groups) when uid >= 0, with the size of a file it
// writes limited to `max_file_bytes` when >= 0 (writes past it fail as on a full disk).
// Returns the child's pid, or -1 when it could not be started.
pid_t start_child(const std::function<int()>& body, int uid = -1, long max_file_bytes = -1);
// Waits for a child of start_child: its result, or -1 when it did not end well.
int finish_child(pid_t pid);
// start_child and finish_child in one.
int run_in_child(const std::function<int()>& body, int uid = -1, long max_file_bytes = -1);

// A child that stays while a test runs: started as start_child does (as the user `uid`
// when >= 0), it runs `ready` and, when that returns true, waits until it is killed
// (SIGKILL) and reaped at the end of the scope, also when a failed assertion leaves the
// scope early. running() tells whether `ready` had returned true; what it set up (a lock
// it holds, a file it made) is there from then on.
class WaitingChild {
 public:
  explicit WaitingChild(const std::function<bool()>& ready, int uid = -1);
  ~WaitingChild();
  WaitingChild(const WaitingChild&) = delete;
  WaitingChild& operator=(const WaitingChild&) = delete;
  bool running() const { return running_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool running_ = false;
};

// A user other than the one the tests run as (root), for files that someone else made.
constexpr int OTHER_USER_UID = 65534;

// A sample log bundled in samples/.
std::string sample(const std::string& name);

// Sets (or, with a null value, removes) an environment variable and puts the old value
// back at the end of the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// A screen with the clock's date and time blanked, for comparing screens taken at
// different moments.
inline std::string without_clock(const std::string& screen) {
  static const std::regex clock("[0-9]{4}/[0-9]{2}/[0-9]{2}|[0-9]{2}:[0-9]{2}:[0-9]{2}");
  return std::regex_replace(screen, clock, "#");
}
