// Break guard: how the program ends when it is told to from outside.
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

// The signal whose cleanups are running, 0 while none is. Async-signal-safe: a cleanup
// that may not finish (it waits on another process) can end the program with it.
int terminating_signal();
