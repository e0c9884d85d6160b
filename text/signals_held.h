// Every signal that can be held, held in the calling thread while the object lives, and
// delivered when it goes: for a step no signal may cut in two (kelpa's append to its pad),
// and for starting a thread that is to take no signal (text/thread_start.h). A fault the
// thread itself causes (SIGSEGV, SIGBUS) is still delivered.
#pragma once

#include <signal.h>

class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};
