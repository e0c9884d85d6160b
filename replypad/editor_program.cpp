/*
 * Finds the program that an editor command would start, without running anything. The first word
 * is cut from the command, checked for shell syntax, and then tested as a path or looked up along
 * PATH.
 */
#include "replypad/editor_program.h"

#include <unistd.h>

#include <cstdlib>

namespace {

// "=" counts as syntax because the shell reads a leading A=b as an assignment, not a program.
// Blanks pass here, since editor_program_word has already ended the word at them.
bool is_plain_word_byte(char c) {
  return !(c == '\'' || c == '"' || c == '\\' || c == '$' || c == '`' || c == '=' || c == '(' ||
           c == ')' || c == '{' || c == '}' || c == '<' || c == '>' || c == '|' || c == '&' ||
           c == ';' || c == '*' || c == '?' || c == '[' || c == '~');
}

bool is_executable_file(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

}  // namespace

std::string editor_program_word(const std::string& editor) {
  size_t p = 0;
  while (p < editor.size() && (editor[p] == ' ' || editor[p] == '\t')) ++p;
  size_t end = p;
  while (end < editor.size() && editor[end] != ' ' && editor[end] != '\t' && editor[end] != '\n')
    ++end;
  return editor.substr(p, end - p);
}

bool is_plain_program_word(const std::string& word) {
  if (word.empty()) return false;
  for (char c : word)
    if (!is_plain_word_byte(c)) return false;
  return true;
}

std::string find_editor_program(const std::string& word) {
  if (!is_plain_program_word(word)) return std::string();
  if (word.find('/') != std::string::npos) return is_executable_file(word) ? word : std::string();
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/bin:/bin";
  size_t from = 0;
  for (;;) {
    const size_t colon = dirs.find(':', from);
    // After the last colon the count is npos, so substr takes the rest. "/a::/b" gives "/a", ""
    // and "/b".
    const std::string dir = dirs.substr(from, colon == std::string::npos ? colon : colon - from);
    const std::string candidate = (dir.empty() ? std::string("./") : dir + "/") + word;
    if (is_executable_file(candidate)) return candidate;
    if (colon == std::string::npos) return std::string();
    from = colon + 1;
  }
}
