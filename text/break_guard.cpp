#include "text/break_guard.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr int GUARDED_SIGNALS[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr int SIGNAL_COUNT = sizeof GUARDED_SIGNALS / sizeof GUARDED_SIGNALS[0];
constexpr int MAX_CLEANUPS = 8;

bool g_installed = false;
struct sigaction g_saved[SIGNAL_COUNT];
TerminationCleanup g_cleanups[MAX_CLEANUPS];
volatile sig_atomic_t g_terminating = 0;  // the signal being handled, or 0
volatile sig_atomic_t g_endStatus = -1;   // the status of end_with_cleanups, or -1

bool termination_under_way() { return g_terminating != 0 || g_endStatus >= 0; }

// Each cleanup runs at most once: it leaves the table before it runs.
void run_cleanups() {
  for (int i = MAX_CLEANUPS - 1; i >= 0; --i) {
    TerminationCleanup c = g_cleanups[i];
    g_cleanups[i] = nullptr;
    if (c) c();
  }
}

void on_termination(int sig) {
  if (!termination_under_way()) {
    g_terminating = sig;
    run_cleanups();
  }
  end_termination();
}

}  // namespace

void install_break_guard() {
  // A second pass would save the guard's own handlers over the original ones in g_saved, and
  // removal could no longer restore those.
  if (g_installed) return;
  for (int i = 0; i < SIGNAL_COUNT; ++i) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    const int sig = GUARDED_SIGNALS[i];
    if (sig == SIGQUIT) {
      sa.sa_handler = SIG_IGN;
    } else {
      sa.sa_handler = on_termination;
      // The termination signals are held while the cleanups run.
      sigaddset(&sa.sa_mask, SIGTERM);
      sigaddset(&sa.sa_mask, SIGHUP);
      sigaddset(&sa.sa_mask, SIGINT);
    }
    sigaction(sig, &sa, &g_saved[i]);
  }
  g_installed = true;
}

void remove_break_guard() {
  if (!g_installed) return;
  for (int i = 0; i < SIGNAL_COUNT; ++i) sigaction(GUARDED_SIGNALS[i], &g_saved[i], nullptr);
  g_installed = false;
}

bool break_guard_installed() { return g_installed; }

int terminating_signal() { return g_terminating; }

void end_with_cleanups(int status) {
  // Held as the signal handler holds them, so that none ends the program halfway through.
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGTERM);
  sigaddset(&held, SIGHUP);
  sigaddset(&held, SIGINT);
  pthread_sigmask(SIG_BLOCK, &held, nullptr);
  if (!termination_under_way()) {
    g_endStatus = status;
    run_cleanups();
  }
  end_termination();
}

void end_termination() {
  if (g_terminating != 0) end_by_signal(g_terminating);
  if (g_endStatus >= 0) _exit(g_endStatus);
  end_by_signal(SIGTERM);
  // Only a SIGTERM that is ignored or held elsewhere gets here.
  _exit(128 + SIGTERM);
}

void end_by_signal(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  // The signal is blocked while its handler runs; without this, raise() would only leave it
  // pending until the handler returned.
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

// The table is kept packed, newest last, so that the handler, walking it backwards, runs
// the newest cleanup first.
bool add_termination_cleanup(TerminationCleanup cleanup) {
  if (!cleanup) return false;
  int count = 0;
  while (count < MAX_CLEANUPS && g_cleanups[count]) {
    if (g_cleanups[count] == cleanup) return true;
    ++count;
  }
  if (count == MAX_CLEANUPS) return false;
  g_cleanups[count] = cleanup;
  return true;
}

void remove_termination_cleanup(TerminationCleanup cleanup) {
  for (int i = 0; i < MAX_CLEANUPS; ++i) {
    if (g_cleanups[i] != cleanup) continue;
    // Closes the gap: removing A from A, B, C leaves B, C. A null in the middle would end the scan
    // in add_termination_cleanup early, hiding C from its duplicate check.
    for (int j = i; j + 1 < MAX_CLEANUPS; ++j) g_cleanups[j] = g_cleanups[j + 1];
    g_cleanups[MAX_CLEANUPS - 1] = nullptr;
    return;
  }
}
