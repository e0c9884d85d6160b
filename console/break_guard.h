// Break guard: Ctrl-C and Ctrl-\ do nothing while the program runs.
//
// install_break_guard ignores SIGINT and SIGQUIT and makes SIGTERM and SIGHUP run the
// registered termination cleanups (the screen layer gives the terminal back there) before
// the program ends with that signal. remove_break_guard puts every saved disposition
// back. Calling either twice in a row has no further effect.
#pragma once

void install_break_guard();
void remove_break_guard();
bool break_guard_installed();

// A cleanup run, newest first, when SIGTERM or SIGHUP ends the program while the guard is
// installed. It runs inside the signal handler, so it must not rely on the interrupted
// code's state being consistent; each cleanup runs at most once. Up to 8 cleanups; false
// when the table is full. Registering the same function twice has no further effect.
using TerminationCleanup = void (*)();
bool add_termination_cleanup(TerminationCleanup cleanup);
void remove_termination_cleanup(TerminationCleanup cleanup);

// Ends the program the way `sig` would have ended it without a handler: puts back the
// default action, unblocks the signal and raises it again, so that the parent sees the
// program ended by that signal. Async-signal-safe; the last step of a termination handler.
void end_by_signal(int sig);
