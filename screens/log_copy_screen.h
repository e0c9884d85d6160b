// Copying a log that cannot be read in place (a pipe, a FIFO, standard input, a ".gz"
// file), on screen: the title search box appears when the copy starts, its counter shows
// the kilobytes copied so far, and ESC abandons the copy (other keys are dropped).
#pragma once

#include "text/input_file.h"

// Hooks for open_input_file that do the above on the current screen.
InputCopyHooks log_copy_screen_hooks();
