#include "text/thread_start.h"

#include <gtest/gtest.h>

namespace {

bool blocked_here(int sig) {
  sigset_t now;
  pthread_sigmask(SIG_SETMASK, nullptr, &now);
  return sigismember(&now, sig) == 1;
}

// A thread started so takes no signal the program handles; the caller's mask is as it was.
TEST(ThreadStart, TheThreadBlocksEverySignalAndTheCallerKeepsItsMask) {
  ASSERT_FALSE(blocked_here(SIGTERM));
  bool term = false, hup = false, pipe = false, fault = true;
  std::thread t = start_thread([&] {
    term = blocked_here(SIGTERM);
    hup = blocked_here(SIGHUP);
    pipe = blocked_here(SIGPIPE);
    // A fault of the thread's own reaches its handler.
    fault = blocked_here(SIGSEGV) || blocked_here(SIGBUS);
  });
  t.join();
  EXPECT_TRUE(term && hup && pipe);
  EXPECT_FALSE(fault);
  EXPECT_FALSE(blocked_here(SIGTERM));
  EXPECT_FALSE(blocked_here(SIGINT));
}

}  // namespace
