/*
 * Holds the pending command as two globals that are reset together.
 */
#include "screens/command_request.h"

int g_commandRequest = 0;
std::string g_commandLine;

void clear_command_request() {
  g_commandRequest = 0;
  g_commandLine.clear();
}
