/*
 * Answers questions about the running process and starts shell commands on its behalf. The
 * program's path is looked up once and its directory is cut from it; run_command passes that
 * directory through path_with_dir to build the child's PATH. It then spawns the shell with signals
 * reset and leaves the waiting to the screen backend. A path that cannot be read comes back as an
 * empty string.
 */
#include "console/system_services.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/wait.h>
#include <vector>

#include "console/screen_backend.h"

extern char** environ;

int get_current_drive() { return 0; }

int get_current_dir(int /*drive*/, std::string& dir) {
  std::vector<char> buf(PATH_MAX);
  while (!getcwd(buf.data(), buf.size())) {
    // ERANGE means only that the buffer was too short, so it is doubled and tried again; another
    // error, or a buffer already above 1 MiB, ends the search.
    if (errno != ERANGE || buf.size() > (1u << 20)) {
      dir.clear();
      return 0;
    }
    buf.resize(buf.size() * 2);
  }
  dir = buf.data();
  return 1;
}

const std::string& get_program_path() {
  // The lambda runs on the first call only, so a failed read is remembered as empty too, and the
  // returned reference stays valid between calls.
  static const std::string path = [] {
    std::vector<char> buf(PATH_MAX);
    for (;;) {
      ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
      if (n < 0) return std::string();
      // readlink cuts a long path silently and adds no terminator. A result that fills the buffer
      // may be cut, so only a shorter one is accepted.
      if (static_cast<size_t>(n) < buf.size())
        return std::string(buf.data(), static_cast<size_t>(n));
      if (buf.size() > (1u << 20)) return std::string();
      buf.resize(buf.size() * 2);
    }
  }();
  return path;
}

std::string get_program_dir() {
  const std::string& path = get_program_path();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  // For "/tool" the slash is at 0 and cutting there would leave nothing, so the root is returned
  // as "/".
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string path_with_dir(const char* path, const std::string& dir) {
  std::string base;
  if (path) {
    base = path;
  } else {
    // With no buffer, confstr returns the size needed, including the terminating null.
    size_t n = confstr(_CS_PATH, nullptr, 0);
    if (n > 0) {
      std::vector<char> buf(n);
      confstr(_CS_PATH, buf.data(), n);
      base = buf.data();
    } else {
      base = "/usr/bin:/bin";
    }
  }
  if (dir.empty()) return base;
  size_t from = 0;
  for (;;) {
    const size_t colon = base.find(':', from);
    const size_t end = colon == std::string::npos ? base.size() : colon;
    // Whole entries are compared, so "/opt/t" is not found in "/opt/tt".
    if (base.compare(from, end - from, dir) == 0 && end - from == dir.size()) return base;
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  // An empty base gets no colon, since an empty PATH entry would mean the current directory.
  return base.empty() ? dir : base + ":" + dir;
}

namespace {

// Ignores Ctrl-C and Ctrl-\ in this process while a child runs, as a shell does.
class IgnoreInterrupts {
 public:
  IgnoreInterrupts() {
    struct sigaction ign;
    std::memset(&ign, 0, sizeof ign);
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGINT, &ign, &old_int_);
    sigaction(SIGQUIT, &ign, &old_quit_);
  }
  ~IgnoreInterrupts() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGQUIT, &old_quit_, nullptr);
  }
  IgnoreInterrupts(const IgnoreInterrupts&) = delete;
  IgnoreInterrupts& operator=(const IgnoreInterrupts&) = delete;

 private:
  struct sigaction old_int_, old_quit_;
};

}  // namespace

int run_command(const std::string& command_line) {
  // The child's environment: ours, with PATH extended.
  std::vector<std::string> env_strings;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, "PATH=", 5) != 0) env_strings.emplace_back(*e);
  env_strings.push_back("PATH=" + path_with_dir(getenv("PATH"), get_program_dir()));
  std::vector<char*> envp;
  // These pointers lead into env_strings, which must not change until the spawn is done.
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::string sh = "sh", dash_c = "-c", cmd = command_line;
  char* argv[] = {sh.data(), dash_c.data(), cmd.data(), nullptr};

  // The child starts with Ctrl-C and Ctrl-\ at their defaults, whatever we do with them.
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) return -1;
  sigset_t defaults, empty;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  // Ignored signals stay ignored across exec, so each one the child should react to is named here.
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &empty);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  // Set before the spawn, so that there is no moment when Ctrl-C reaches this process with the
  // child already running; the destructor restores the old handling on every return below.
  IgnoreInterrupts ignore;
  pid_t pid;
  const int rc = posix_spawn(&pid, "/bin/sh", nullptr, &attr, argv, envp.data());
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return -1;
  // The backend waits: a window stays alive while the command runs.
  const int status = wait_for_child_process(pid);
  if (status < 0) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}
