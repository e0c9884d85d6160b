// The system services both programs need: the current directory, the path of the running
// program, and running a command line through the shell.
#pragma once

#include <string>

// There are no drives here: always 0.
int get_current_drive();
// The absolute current directory (no drive letter, no trailing "/" except for the root)
// into `dir`: 1 on success, 0 when it cannot be had (then `dir` is empty). The drive
// number is accepted for the callers' sake and not used.
int get_current_dir(int drive, std::string& dir);

// Full path of the running program, from /proc/self/exe; empty when it cannot be read.
const std::string& get_program_path();
// Directory of the running program, without a trailing "/"; empty when unknown.
std::string get_program_dir();

// Runs `command_line` with /bin/sh -c and waits for it (through the installed screen
// backend, so that a window stays alive meanwhile; console/screen_backend.h). The child's PATH gets
// the program's own directory appended, so that the programs installed beside it are found after
// the user's own. Ctrl-C and Ctrl-\ act in the child as usual and are ignored here while it runs.
// Returns the shell's exit status (128 + the signal when a signal ended it), or -1 when the shell
// cannot be started. File names put into the command line must be quoted with shell_quote
// (text/shell_quote.h).
int run_command(const std::string& command_line);

// PATH as the children of run_command get it: `path` (or the system's default search
// path when `path` is null) with `dir` appended, unless `dir` is empty or already one of
// its entries.
std::string path_with_dir(const char* path, const std::string& dir);
