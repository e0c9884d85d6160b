/*
 * Fills the g_ globals that the rest of the tool reads from a definition block loaded by the
 * caller. The order matters: reset_kelpa_settings first, because apply_kelpa_settings leaves a
 * missing key's global as it was, then read_template while the block is still allocated. Settings
 * and template lines are copied into strings, so the block can be freed afterwards.
 */
#include "replypad/kelpa_settings.h"

#include <cstdlib>

#include "console/system_services.h"
#include "text/file_name.h"
#include "text/setting_lookup.h"
#include "text/sjis.h"

int g_titleLineNo = 1;
std::string g_padName = "kelpa.pad";
std::string g_editorFormat = "vz %s";
FieldSpec g_msgNoField = {1, 5};
FieldSpec g_idField = {26, 8};
FieldSpec g_titleField = {44, 20};
std::string g_quoteString;
std::string g_prompt;
char g_action = 0;
std::vector<std::string> g_template;

namespace {

// A decimal integer as atoi reads it: leading blanks, an optional sign, the digits up
// to the first other byte; 0 without digits. Kept within int.
int read_integer(const std::string& s) {
  size_t p = 0;
  while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
  bool negative = false;
  if (p < s.size() && (s[p] == '-' || s[p] == '+')) negative = s[p++] == '-';
  long long v = 0;
  // The cap is applied after each digit, so v * 10 + 9 stays near ten million however long the
  // number is; "99999999" gives 1000000.
  for (; p < s.size() && s[p] >= '0' && s[p] <= '9'; ++p) {
    v = v * 10 + (s[p] - '0');
    if (v > 1000000) v = 1000000;
  }
  return static_cast<int>(negative ? -v : v);
}

// A field from a "start-length" setting: a start below column 1 is column 1, a negative
// length none, and no field is longer than its value can hold.
FieldSpec field_from(const std::string& value, int longest) {
  int start = parse_field_spec(value, 1);
  int length = parse_field_spec(value, 2);
  if (start < 1) start = 1;
  if (length < 0) length = 0;
  // With a longest of 89, "0-200" becomes start 1, length 89.
  if (length > longest) length = longest;
  return FieldSpec{start, length};
}

std::string config_directory() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored and HOME is tried instead; with neither usable the
  // result is empty and no config paths are offered.
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/tanlog/";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config/tanlog/";
  return std::string();
}

}  // namespace

void reset_kelpa_settings() {
  g_titleLineNo = 1;
  g_padName = "kelpa.pad";
  g_editorFormat = "vz %s";
  g_msgNoField = {1, 5};
  g_idField = {26, 8};
  g_titleField = {44, 20};
  g_quoteString.clear();
  g_prompt.clear();
  g_action = 0;
  g_template.clear();
}

std::vector<std::string> kelpa_file_candidates(const char* upper, const char* lower) {
  std::vector<std::string> out;
  const std::string& program = get_program_path();
  const SplitName parts = split_file_name(program);
  // The names follow the program's own base name, so a renamed copy looks for files of its new
  // name.
  const std::string base = parts.base.empty() ? std::string("kelpa") : parts.base;
  if (!program.empty()) {
    out.push_back(parts.dir + base + upper);
    out.push_back(parts.dir + base + lower);
  }
  const std::string config = config_directory();
  if (!config.empty()) {
    out.push_back(config + base + upper);
    out.push_back(config + base + lower);
  }
  return out;
}

int parse_field_spec(const std::string& value, int which) {
  // "26-8" gives 26 and 8. Without a dash, "26" is the start and the length is 0; "-5-8" has
  // nothing before its first dash, so its start reads as 0.
  const size_t first = value.find('-');
  if (which == 1) return read_integer(value.substr(0, first));
  const size_t last = value.rfind('-');
  return read_integer(last == std::string::npos ? std::string() : value.substr(last + 1));
}

void apply_kelpa_settings(BlockHandle definition) {
  std::string value;
  // Not clamped here: a value without digits gives 0, which run_kelpa rejects before it indexes
  // the message.
  if (find_setting(definition, 0, "@TITLE_LINE", value)) g_titleLineNo = read_integer(value);
  find_setting(definition, 0, "@PAD_NAME", g_padName);
  find_setting(definition, 0, "@EDITOR", g_editorFormat);
  if (find_setting(definition, 0, "@MSG_NO", value)) g_msgNoField = field_from(value, MSG_NO_MAX);
  if (find_setting(definition, 0, "@ID", value)) g_idField = field_from(value, SENDER_ID_MAX);
  if (find_setting(definition, 0, "@TITLE_DAT", value))
    g_titleField = field_from(value, TITLE_TEXT_MAX);
  char quote[QUOTE_STRING_MAX + 1] = "";
  if (find_setting(definition, 0, "@INYO_CHAR", quote, sizeof quote)) g_quoteString = quote;
  std::string rest;
  // The prompt is the line after the key, so the returned position is used and the rest of the
  // key's own line is dropped; 0 means no such key.
  const size_t next = find_raw_setting(definition, 0, "@INPUT", rest);
  if (next) read_block_line(definition, next, g_prompt);
}

int read_template(BlockHandle definition, char action) {
  g_template.clear();
  std::string begin = std::string("*") + action + "_BEG";
  std::string end = std::string("*") + action + "_END";
  // Action 'a' therefore looks for "*A_BEG" and "*A_END".
  sjis_to_upper(begin);
  sjis_to_upper(end);
  std::string rest;
  size_t p = find_raw_setting(definition, 0, begin, rest);
  if (p == 0) return 0;
  const size_t text_end = block_text_length(definition);
  std::string line;
  while (p < text_end) {
    const size_t next = read_block_line(definition, p, line);
    // The whole line must match, so "*1_END" with a trailing blank is template text. Without an
    // end mark the block runs to the end of the text.
    if (line == end) break;
    g_template.push_back(line);
    // A position that does not advance would repeat the same line forever.
    if (next <= p) break;
    p = next;
  }
  return static_cast<int>(g_template.size());
}
