/*
 * Turns the command line of vz into one execv of /bin/sh. run_vz answers --help and --version
 * itself; otherwise it reads the request, picks the editor, checks that it can be found and builds
 * the shell's arguments. A bad request or an editor that is not found ends the run before the
 * shell is started. When execv succeeds, the shell takes the place of this process and nothing
 * after the call runs.
 */
#include "replypad/editor_launch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "replypad/editor_encoding.h"
#include "replypad/editor_program.h"

namespace {

constexpr const char* USAGE =
    "usage: vz FILE [-LINE]\n"
    "       vz --help | --version\n"
    "Opens FILE in $VISUAL, else $EDITOR, else vi, at line LINE when given\n"
    "(as EDITOR +LINE FILE). The file's encoding is guessed from its first bytes\n"
    "(Shift-JIS as CP932, UTF-8, EUC-JP or ISO-2022-JP): vim and neovim are told it\n"
    "with -c 'edit ++enc=cp932' (or utf-8, euc-jp, iso-2022-jp), emacs by\n"
    "coding-system-for-read while it visits the file; other editors are started as\n"
    "they are.\n"
    "Exit status: the editor's; 127 when no editor can be run; 2 for a bad command line.\n";

// The number stays text and is never converted, so it may have any length without overflowing.
bool all_digits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

// File and line may come in either order. "-12" gives line "12", and a later number replaces an
// earlier one; a lone "-" and whatever follows "--" count as files. On false, request may already
// be partly filled.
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
  const EncodingArguments encoding =
      encoding_arguments(editor_family(editor), guess_file_encoding(request.file));
  std::vector<std::string> argv = {"sh", "-c", editor + " \"$@\"", "vz"};
  argv.insert(argv.end(), encoding.before.begin(), encoding.before.end());
  if (!request.line.empty()) argv.push_back("+" + request.line);
  // A name that begins like an option or a line number is still the file.
  const bool option_like =
      !request.file.empty() && (request.file[0] == '-' || request.file[0] == '+');
  argv.push_back(option_like ? "./" + request.file : request.file);
  argv.insert(argv.end(), encoding.after.begin(), encoding.after.end());
  return argv;
}

bool editor_can_run(const std::string& editor) {
  const std::string word = editor_program_word(editor);
  if (word.empty()) return false;
  // A word with quotes or shell syntax is the shell's to make sense of.
  return !is_plain_program_word(word) || !find_editor_program(word).empty();
}

int run_vz(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  if (!args.empty() && args[0] == "--help") {
    std::fputs(USAGE, stdout);
    // The flush brings out a failed write, which then gives status 1 instead of 0.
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
  // Checked beforehand because execv only has to start the shell, which succeeds even when the
  // editor is missing.
  if (!editor_can_run(editor)) {
    std::fprintf(stderr, "vz: cannot run the editor '%s': not found\n", editor.c_str());
    return VZ_NO_EDITOR;
  }
  std::vector<std::string> exec_args = editor_exec_arguments(editor, request);
  std::vector<char*> exec_argv;
  // The pointers lead into the strings of exec_args, which must stay unchanged until execv; the
  // null pointer marks the end of the list for it.
  for (std::string& a : exec_args) exec_argv.push_back(a.data());
  exec_argv.push_back(nullptr);
  execv("/bin/sh", exec_argv.data());
  std::fprintf(stderr, "vz: cannot run the editor '%s': %s\n", editor.c_str(),
               std::strerror(errno));
  return VZ_NO_EDITOR;
}
