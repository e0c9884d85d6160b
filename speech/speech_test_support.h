// Test support for the speech tests: a fresh speech state around each test.
#pragma once

#include "speech/speech.h"
#include "tests/test_support.h"

// Speech as at the start of a run, before and after the scope.
struct FreshSpeech {
  FreshSpeech() { speech_reset(); }
  ~FreshSpeech() { speech_reset(); }
};

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <sys/wait.h>
#include <thread>

// Runs `fn` in a child process and tells whether it ended normally within `seconds`; a
// child that is still running then (blocked, say, on a FIFO) is killed.
template <typename Fn>
bool finishes_within(int seconds, Fn fn) {
  pid_t pid = fork();
  if (pid == 0) {
    fn();
    _exit(0);
  }
  if (pid < 0) return false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
