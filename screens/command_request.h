// A command the reading screen asks the outer loop to run once the title list has been
// left (the editor jump): the request state and its command line. The reading screen's
// V and Z keys set them (screens/editor_jump.h); the outer loop clears them for each log.
#pragma once

#include <string>

extern int g_commandRequest;                 // 0, EDITOR_SEQUENCE_BEGUN or EDITOR_REQUESTED
constexpr int EDITOR_SEQUENCE_BEGUN = 0x76;  // "v": the first key of the editor sequence
constexpr int EDITOR_REQUESTED = 0x7A;       // "z": run g_commandLine after the title list
extern std::string g_commandLine;            // command line to run after leaving the title list

// No request and no command line.
void clear_command_request();
