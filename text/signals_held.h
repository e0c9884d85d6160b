// Every signal that can be held, held in the calling thread while the object lives, and
// delivered when it goes: for a step no signal may cut in two (kelpa's append to its pad),
// and for starting a thread that is to take no signal (text/thread_start.h). The signals
// of a fault the thread itself causes (SIGSEGV, SIGBUS, SIGFPE, SIGILL) are left open, so
// that a handler of them (a sanitizer's report) runs instead of the kernel ending the
// process unseen.
#pragma once

#include <signal.h>

class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigdelset(&all, fault);
    pthread_sigmask(SIG_SETMASK, &all, &before_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};
