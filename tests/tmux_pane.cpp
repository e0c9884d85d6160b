/*
 * Drives a terminal program through the tmux command line: each operation is a short-lived tmux
 * client started by run(), and the socket name chosen in the constructor leads them all to the
 * same server. The screen comes back as text, so waiting means taking a new capture and testing it
 * until the condition holds or the time is up. Sending keys drops tmux's exit status, so a caller
 * checks started() first.
 */
#include "tests/tmux_pane.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace {

// tmux on PATH, or "" when it is not installed.
const std::string& tmux_program() {
  // Searched once per process, so a later change of PATH has no effect.
  static const std::string program = [] {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path && *path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
      // An empty entry in PATH, as in "/bin::/usr/bin", means the current directory.
      std::string candidate = (dir.empty() ? "." : dir) + "/tmux";
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::string();
  }();
  return program;
}

}  // namespace

bool TmuxPane::available() { return !tmux_program().empty(); }

TmuxPane::TmuxPane(const std::string& command, int columns, int rows) {
  static std::atomic<int> serial{0};
  // The counter is raised before use: in process 4321 the first two panes get sockets ending in
  // 4321-1 and 4321-2.
  socket_ = "tanlog-test-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
  if (!available()) return;
  started_ = run({"new-session", "-d", "-s", target_, "-x", std::to_string(columns), "-y",
                  std::to_string(rows), command})
                 .status == 0;
}

TmuxPane::~TmuxPane() {
  if (available()) run({"kill-server"});
}

RunResult TmuxPane::run(std::vector<std::string> args) const {
  args.insert(args.begin(), {tmux_program(), "-L", socket_, "-f", "/dev/null"});
  return run_program(args, {"LC_ALL=C.UTF-8", "LANG=C.UTF-8"});
}

std::string TmuxPane::screen(bool with_escapes) const {
  std::vector<std::string> args = {"capture-pane", "-p", "-t", target_};
  if (with_escapes) args.push_back("-e");
  return run(args).out;
}

std::string TmuxPane::row(int n) const {
  std::stringstream lines(screen());
  std::string line;
  // Reading n lines leaves the last of them in `line`: for n = 3, the third.
  for (int i = 0; i < n; ++i)
    if (!std::getline(lines, line)) return "";
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

std::string TmuxPane::format(const std::string& fmt) const {
  std::string out = run({"display-message", "-p", "-t", target_, fmt}).out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void TmuxPane::key(const std::string& name) const { keys({name}); }

void TmuxPane::keys(const std::vector<std::string>& names) const {
  std::vector<std::string> args = {"send-keys", "-t", target_};
  args.insert(args.end(), names.begin(), names.end());
  run(args);
}

void TmuxPane::type(const std::string& name) const {
  key(name);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

bool TmuxPane::wait_for(const std::function<bool(const std::string&)>& ok, int timeout_ms) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Tested before the clock, so the screen is looked at once even with a timeout of 0.
    if (ok(screen())) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool TmuxPane::wait_for_text(const std::string& text, int timeout_ms) const {
  return wait_for([&](const std::string& s) { return s.find(text) != std::string::npos; },
                  timeout_ms);
}

bool TmuxPane::press(const std::string& name, const std::string& text) const {
  key(name);
  // Text already on the screen ends the wait at once, so `text` should be something the key brings
  // up.
  return wait_for_text(text);
}
