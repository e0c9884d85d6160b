#include "screens/editor_jump.h"

#include "console/shell_quote.h"
#include "logindex/title_index.h"
#include "screens/clip_file.h"
#include "screens/command_request.h"

std::string editor_command_for(uint32_t i) {
  const uint64_t line = i < g_titleCount ? g_titleLineNumbers[i] : 1;
  return "vz " + shell_quote(log_full_path()) + " -" + std::to_string(line);
}

void prepare_editor_jump(uint32_t i) { g_commandLine = editor_command_for(i); }
