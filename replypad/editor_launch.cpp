#include "replypad/editor_launch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* USAGE =
    "usage: vz FILE [-LINE]\n"
    "       vz --help | --version\n"
    "Opens FILE in $VISUAL, else $EDITOR, else vi, at line LINE when given\n"
    "(as EDITOR +LINE FILE). Exit status: the editor's; 127 when no editor can be run;\n"
    "2 for a bad command line.\n";

bool all_digits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool is_plain_word_byte(char c) {
  return !(c == '\'' || c == '"' || c == '\\' || c == '$' || c == '`' || c == '=' || c == '(' ||
           c == ')' || c == '{' || c == '}' || c == '<' || c == '>' || c == '|' || c == '&' ||
           c == ';' || c == '*' || c == '?' || c == '[' || c == '~');
}

bool is_executable_file(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

}  // namespace

bool parse_vz_arguments(const std::vector<std::string>& args, EditorRequest& request,
                        std::string& complaint) {
  bool files_only = false;
  bool have_file = false;
  for (const std::string& a : args) {
    if (!files_only && a == "--") {
      files_only = true;
    } else if (!files_only && a.size() > 1 && a[0] == '-') {
      if (!all_digits(a.substr(1))) {
        complaint = "unknown option '" + a + "'";
        return false;
      }
      request.line = a.substr(1);
    } else if (have_file) {
      complaint = "one file at a time";
      return false;
    } else {
      request.file = a;
      have_file = true;
    }
  }
  if (!have_file) {
    complaint = "no file named";
    return false;
  }
  return true;
}

std::string chosen_editor() {
  for (const char* name : {"VISUAL", "EDITOR"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return "vi";
}

std::vector<std::string> editor_exec_arguments(const std::string& editor,
                                               const EditorRequest& request) {
  std::vector<std::string> argv = {"sh", "-c", editor + " \"$@\"", "vz"};
  if (!request.line.empty()) argv.push_back("+" + request.line);
  // A name that begins like an option or a line number is still the file.
  const bool option_like =
      !request.file.empty() && (request.file[0] == '-' || request.file[0] == '+');
  argv.push_back(option_like ? "./" + request.file : request.file);
  return argv;
}

bool editor_can_run(const std::string& editor) {
  size_t p = 0;
  while (p < editor.size() && (editor[p] == ' ' || editor[p] == '\t')) ++p;
  size_t end = p;
  while (end < editor.size() && editor[end] != ' ' && editor[end] != '\t' && editor[end] != '\n')
    ++end;
  const std::string word = editor.substr(p, end - p);
  if (word.empty()) return false;
  for (char c : word)
    if (!is_plain_word_byte(c)) return true;
  if (word.find('/') != std::string::npos) return is_executable_file(word);
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/bin:/bin";
  size_t from = 0;
  for (;;) {
    const size_t colon = dirs.find(':', from);
    std::string dir = dirs.substr(from, colon == std::string::npos ? colon : colon - from);
    if (dir.empty()) dir = ".";
    if (is_executable_file(dir + "/" + word)) return true;
    if (colon == std::string::npos) return false;
    from = colon + 1;
  }
}

int run_vz(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  if (!args.empty() && args[0] == "--help") {
    std::fputs(USAGE, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (!args.empty() && args[0] == "--version") {
    std::printf("vz %s\n", TANLOG_VERSION);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  EditorRequest request;
  std::string complaint;
  if (!parse_vz_arguments(args, request, complaint)) {
    std::fprintf(stderr, "vz: %s\nTry 'vz --help'.\n", complaint.c_str());
    return VZ_USAGE;
  }
  const std::string editor = chosen_editor();
  if (!editor_can_run(editor)) {
    std::fprintf(stderr, "vz: cannot run the editor '%s': not found\n", editor.c_str());
    return VZ_NO_EDITOR;
  }
  std::vector<std::string> exec_args = editor_exec_arguments(editor, request);
  std::vector<char*> exec_argv;
  for (std::string& a : exec_args) exec_argv.push_back(a.data());
  exec_argv.push_back(nullptr);
  execv("/bin/sh", exec_argv.data());
  std::fprintf(stderr, "vz: cannot run the editor '%s': %s\n", editor.c_str(),
               std::strerror(errno));
  return VZ_NO_EDITOR;
}
