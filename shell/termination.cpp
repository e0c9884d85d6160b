#include "shell/termination.h"

#include <signal.h>

#include <cstring>
#include <sys/time.h>

#include "speech/speech.h"
#include "text/break_guard.h"
#include "text/temporary_files.h"

namespace {

// The time for the cancel has run out: the program ends as its termination does (by the
// signal that ended it, or with the status of a lost window).
void end_after_limit(int) { end_termination(); }

// The termination's speech cancel: the one place the viewer calls speech from inside a
// signal handler. speech_cancel_at_exit() writes the cancel to the server itself (the
// speech thread would not get to it before the end); the limit set here is a second
// bound on top of its own.
void cancel_speech_at_termination() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = end_after_limit;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGALRM, &sa, nullptr);
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  sigprocmask(SIG_UNBLOCK, &alarm, nullptr);
  itimerval limit;
  std::memset(&limit, 0, sizeof limit);
  limit.it_value.tv_sec = SPEECH_CANCEL_LIMIT_MS / 1000;
  limit.it_value.tv_usec = (SPEECH_CANCEL_LIMIT_MS % 1000) * 1000;
  setitimer(ITIMER_REAL, &limit, nullptr);
  speech_cancel_at_exit();
}

}  // namespace

void prepare_viewer_termination() {
  // Registered first, it runs last: after the terminal and the temporary files.
  add_termination_cleanup(cancel_speech_at_termination);
}
