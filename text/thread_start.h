// The one way the program starts a thread: with every signal blocked in it, so that the
// signals the program handles (the termination signals, SIGPIPE: text/break_guard.h) are
// taken by the main thread, where their handlers expect to run, and never by a reading,
// writing, speech or window thread. A fault a thread itself causes (SIGSEGV, SIGBUS) is
// still delivered to it.
//
// The new thread takes the mask of the thread that creates it, so the calling thread's
// mask is held blocked for the creation only and given back before start_thread returns.
// Like std::thread's constructor, start_thread throws std::system_error when no thread can
// be started; callers that can do without one catch it.
#pragma once

#include <thread>
#include <utility>

#include "text/signals_held.h"

template <typename F, typename... Args>
std::thread start_thread(F&& f, Args&&... args) {
  const SignalsHeld held;
  return std::thread(std::forward<F>(f), std::forward<Args>(args)...);
}
