// Break guard: how the program ends when it is told to from outside, and when it loses
// something it cannot go on without (end_with_cleanups).
//
// install_break_guard ignores SIGQUIT and makes SIGTERM, SIGHUP and SIGINT run the
// registered termination cleanups (the screen layer gives the terminal back there) before
// the program ends with that signal. On the program's own raw terminal Ctrl-C is a key and
// sends no SIGINT; a command the program waits for (system_services.h) has Ctrl-C and
// Ctrl-\ to itself. remove_break_guard puts every saved disposition back. Calling either
// twice in a row has no further effect.
#pragma once

void install_break_guard();
void remove_break_guard();
bool break_guard_installed();

// A cleanup run, newest first, when SIGTERM, SIGHUP or SIGINT ends the program while the
// guard is installed. It runs inside the signal handler, so it must not rely on the interrupted
// code's state being consistent; each cleanup runs at most once. Up to 8 cleanups; false
// when the table is full. Registering the same function twice has no further effect.
using TerminationCleanup = void (*)();
bool add_termination_cleanup(TerminationCleanup cleanup);
void remove_termination_cleanup(TerminationCleanup cleanup);

// Ends the program the way `sig` would have ended it without a handler: puts back the
// default action, unblocks the signal and raises it again, so that the parent sees the
// program ended by that signal. Async-signal-safe; the last step of a termination handler.
void end_by_signal(int sig);

// The signal whose cleanups are running, 0 while none is (also while end_with_cleanups
// runs them). Async-signal-safe.
int terminating_signal();

// Runs the termination cleanups as a termination signal does, newest first, then ends the
// program with `status` through _exit(2): no destructor and no exit handler runs. For a
// fault that leaves nothing sound to unwind (the window's display connection is gone).
// The termination signals are held in the calling thread meanwhile. Called while a
// termination is under way, it ends the program as that one does. Async-signal-safe.
[[noreturn]] void end_with_cleanups(int status);

// Ends the program the way the termination under way ends it: by its signal, or with the
// status given to end_with_cleanups; by SIGTERM while none is. Async-signal-safe: a cleanup
// that may not finish (it waits on another process) ends the program with it.
[[noreturn]] void end_termination();
