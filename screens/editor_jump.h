// The editor jump: V, then Z, in the reading screen opens the log in the editor at the
// message's first line. The reading screen asks for it; the outer loop runs the command
// once the title list has been left and then opens the log again at the same message.
// A log read from standard input or a pipe has no file the editor could open: the
// reading screen shows and speaks piped_log_notice() instead.
#pragma once

#include <cstdint>
#include <string>

// The command that opens the log at message i: "vz PATH -LINE", PATH the log's full path
// quoted for the shell, LINE the title's line number.
std::string editor_command_for(uint32_t i);

// Puts the editor command for message i into g_commandLine. False, with g_commandLine
// left as it was, when the log was read from standard input or a pipe.
bool prepare_editor_jump(uint32_t i);

// What the reading screen says when the editor cannot open the log (Shift-JIS).
std::string piped_log_notice();
