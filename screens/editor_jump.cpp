/*
 * Builds the editor's command line from the open log's state and stores it for the outer loop,
 * leaving g_commandRequest to the caller.
 */
#include "screens/editor_jump.h"

#include "logindex/title_index.h"
#include "logopen/log_state.h"
#include "screens/clip_file.h"
#include "screens/command_request.h"
#include "text/archive_input.h"
#include "text/input_file.h"
#include "text/shell_quote.h"
#include "text/sjis.h"

std::string editor_command_for(uint32_t i) {
  const uint64_t line = i < g_titleCount ? g_titleLineNumbers[i] : 1;
  return "vz " + shell_quote(log_full_path()) + " -" + std::to_string(line);
}

bool prepare_editor_jump(uint32_t i) {
  std::string archive, member;
  // A name that splits into archive and member is refused too; the two parts themselves are not
  // used.
  if (is_piped_input(g_fileName) || split_member_name(g_fileName, archive, member)) return false;
  g_commandLine = editor_command_for(i);
  return true;
}

std::string unopenable_log_notice() {
  return SJ("標準入力やパイプ、アーカイブから読んだログはエディタで開けません");
}
