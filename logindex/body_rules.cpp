/*
 * Judges a log's lines one by one to find where a message body ends. Only the NIFTY test keeps
 * state between lines, in the caller's flag, so a body's lines must come in log order.
 */
#include "logindex/body_rules.h"

#include <cstring>

#include "logindex/message_access.h"
#include "logopen/log_kind.h"
#include "text/sjis.h"

namespace {

// Compares from offset 2, past the two-byte prompt mark. The space in "go " keeps a word such as
// "good" from matching.
bool is_prompt_command(const char* line) {
  static const char* const COMMANDS[] = {"off", "OFF", "bye", "BYE", "go ", "GO ", "lib ", "LIB "};
  for (const char* w : COMMANDS)
    if (starts_with_at(line, 2, w)) return true;
  return false;
}

Rule nifty_rule(const char* line, bool* more_prompt) {
  if (is_nifty_section_line(line)) return Rule::Stop;
  if (starts_with_at(line, 0, SJ("電子会議 (1:発言　2:コメントを読む").c_str())) return Rule::Stop;
  // The casts matter where char is signed, as 81h would compare as negative. While the flag is
  // set, even a prompt with "off" is skipped, and the flag stays set for the next prompt.
  if (static_cast<unsigned char>(line[0]) == 0x81 && static_cast<unsigned char>(line[1]) == 0x84) {
    if (*more_prompt) return Rule::Skip;
    if (is_prompt_command(line)) return Rule::Stop;
    *more_prompt = false;
  }
  if (starts_with_at(line, 0, SJ("続き（改行で表示　S:次の発言）").c_str())) {
    *more_prompt = true;
    return Rule::Skip;
  }
  *more_prompt = false;
  return Rule::Add;
}

Rule abcnet_rule(const char* line) {
  // The whole line must match, its LF included.
  if (std::strcmp(line, "-NUM-  -R.DATE- -R.TIME- -SENDER-          -CONTENTS-\n") == 0 ||
      std::strcmp(line, "-NUM-  -R.DATE- -R.TIME- -SENDER-  -CONTENTS-\n") == 0)
    return Rule::Stop;
  if (line[0] == 0x07) return Rule::Stop;
  if (line[0] == 0x22 && line[1] == 0x3B) return Rule::Stop;
  return Rule::Add;
}

}  // namespace

Rule body_rule(int kind, const char* line, bool* more_prompt) {
  switch (kind) {
    case LOG_NIFTY: return nifty_rule(line, more_prompt);
    case LOG_ABCNET: return abcnet_rule(line);
    case LOG_AWATALK: return std::strncmp(line, "INFO", 4) == 0 ? Rule::Stop : Rule::Add;
    default: return Rule::Add;
  }
}
