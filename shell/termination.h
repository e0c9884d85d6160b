// The viewer's end when it is told to end from outside (SIGTERM, SIGHUP, SIGINT): the break
// guard (text/break_guard.h) runs the termination cleanups, newest first, then the
// program ends by that signal, so the shell sees the usual status (128 + the signal).
// The same cleanups run when the window's display goes away (window/display_loss.h),
// and the program then ends with status 1.
//
// The cleanups, in the order they run: the terminal is given back (the screen layer's own),
// the temporary files named at the time are removed (text/temporary_files.h), and last
// what the viewer queued for speech is cancelled, so that the server does not go on
// speaking for a viewer that is gone. The cancel is given SPEECH_CANCEL_LIMIT_MS: a server
// that does not answer by then (hung, stopped) does not keep the program from ending.
#pragma once

constexpr int SPEECH_CANCEL_LIMIT_MS = 500;

// Registers the speech cancel. Called before the screen is taken, so that it runs after
// every cleanup registered later.
void prepare_viewer_termination();
