/*
 * Gives tests scratch directories, whole-file reads and writes, and child processes. One path runs
 * an external program and collects its two output streams; the other forks the test itself and
 * runs a function in the child, with another user id or a file size limit if asked, and hands the
 * result back as the exit status. A child from start_child() has to be reaped, by finish_child()
 * or by the destructor of the object that holds it.
 */
#include "tests/test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

ScratchDir::ScratchDir() {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/tanlog-test-XXXXXX";
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

// The error_code overload keeps remove_all() from throwing out of a destructor.
ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string ScratchDir::file(const std::string& name) const { return path_ + "/" + name; }

void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened reads as "", which lets callers poll for one not yet written.
std::string read_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Both pipes are drained together through poll(), because a child blocked on a full stderr pipe
// would never finish its stdout.
RunResult run_program(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  int out_pipe[2], err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  // Unless the parent closes its write ends, read() never reports the end of the output.
  close(out_pipe[1]);
  close(err_pipe[1]);
  RunResult r;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_fds = 2;
  char buf[65536];
  while (open_fds > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
      } else {
        (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
      }
    }
  }
  int st = 0;
  waitpid(pid, &st, 0);
  // A death by signal is mapped as shells do: SIGKILL, 9, gives 137.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

std::string sample(const std::string& name) { return std::string(SAMPLES_DIR) + "/" + name; }

namespace {
// Tests speak through no driver unless they choose one, so that none of them starts a
// speech server of the machine's as a side effect.
const bool g_quietSpeech = [] { return setenv("TANLOG_SPEECH", "none", 0) == 0; }();
// Nor does any keep its history, search texts or read marks in the user's own history
// place: a test that wants one names a directory of its own in TNL_HIST.
const bool g_noUserHistory = [] { return setenv("TNL_HIST", "", 1) == 0; }();
}  // namespace

pid_t start_child(const std::function<int()>& body, int uid, long max_file_bytes) {
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (uid >= 0) {
    // Groups go before the user id: once root is given up, the process may no longer change them.
    const gid_t gid = static_cast<gid_t>(uid);
    if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 ||
        setresuid(static_cast<uid_t>(uid), static_cast<uid_t>(uid), static_cast<uid_t>(uid)) != 0)
      _exit(200);
  }
  if (max_file_bytes >= 0) {
    // Writes past the limit fail as on a full disk (EFBIG instead of a signal).
    signal(SIGXFSZ, SIG_IGN);
    const rlimit lim{.rlim_cur = static_cast<rlim_t>(max_file_bytes),
                     .rlim_max = static_cast<rlim_t>(max_file_bytes)};
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(201);
  }
  // _exit() runs no destructors, so the child does not delete scratch directories of the parent.
  // The status keeps 8 bits: a result of 256 would arrive as 0.
  _exit(body());
}

int finish_child(pid_t pid) {
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int run_in_child(const std::function<int()>& body, int uid, long max_file_bytes) {
  return finish_child(start_child(body, uid, max_file_bytes));
}

WaitingChild::WaitingChild(const std::function<bool()>& ready, int uid) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return;
  pid_ = start_child(
      [&] {
        close(pipe_fds[0]);
        if (!ready() || write(pipe_fds[1], "r", 1) != 1) return 1;
        for (;;) pause();
      },
      uid);
  // With the parent's copy closed, a child that dies before writing makes read() return 0, so
  // running_ becomes false instead of the constructor hanging.
  close(pipe_fds[1]);
  char c = 0;
  running_ = pid_ > 0 && read(pipe_fds[0], &c, 1) == 1;
  close(pipe_fds[0]);
}

WaitingChild::~WaitingChild() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

// The tab before and the newline after make the text match whole: a logged "ab" does not match a
// search for "a".
bool speech_log_says(const std::string& path, const std::string& text) {
  return std::filesystem::exists(path) &&
         read_bytes(path).find("say\t" + text + "\n") != std::string::npos;
}
