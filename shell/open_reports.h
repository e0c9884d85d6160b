// What the shell says of a log it opened or could not open: the exit error of each way an
// open fails, and the batch modes' notes on standard error.
#pragma once

#include <cstddef>
#include <string>

#include "logopen/log_open.h"

// The exit error (shell/exit_error.h) of an open that ended so: EXIT_ERROR_NONE when it
// opened, EXIT_ERROR_NO_FILE when it is missing, EXIT_ERROR_UNKNOWN_KIND for a log of no
// kind, else EXIT_ERROR_CANNOT_OPEN.
int open_exit_error(LogOpen result);

// For the batch modes, on standard error: a log not read as Shift-JIS named once with the
// encoding and the count of characters that became 〓, so that a script sees what it got;
// and the complaint about an archive of several logs named without a member.
void report_encoding_read(const std::string& name, const InputInfo& input);
void report_member_needed(const std::string& archive, size_t members);
