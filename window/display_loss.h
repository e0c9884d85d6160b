// The end of the program when the X server of its window goes away (killed, shut down, its
// connection cut). Left to itself, Xlib prints a line and calls exit(), whose destructors
// then ask SDL to take the window down over the dead connection, where it spins for good.
// Instead the window's X connection gets a handler of its own: it says on standard error
// that the display is gone, runs the termination cleanups (text/break_guard.h: the
// temporary files named then are removed, speech is cancelled) and ends the program with
// status 1 at once, without a further word to the display.
//
// The handler is set through the libX11 that SDL's X11 driver has loaded (the program does
// not link libX11: it is mapped only with a window), so it covers only the x11 driver;
// the others have no such handler to set.
#pragma once

// Sets the handler when the current video driver is SDL's x11; nothing for any other.
// Called once the video subsystem is up, so that libX11 is mapped.
void watch_display_connection();

// Puts back the handler that was there before, once SDL has closed its connection (and
// while libX11 is still mapped).
void stop_watching_display_connection();
