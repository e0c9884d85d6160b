#include "shell/viewer.h"

#include <sys/stat.h>

#include <cstdio>

#include "console/break_guard.h"
#include "console/keyboard.h"
#include "console/screen_backend.h"
#include "console/system_services.h"
#include "console/terminal_backend.h"
#include "console/text_screen.h"
#include "logindex/title_index.h"
#include "screens/title_index_screen.h"
#include "screens/title_list.h"
#include "speech/speech.h"
#include "shell/exit_error.h"
#include "screens/file_selection.h"
#include "shell/history.h"
#include "screenkit/key_panel.h"
#include "shell/log_open.h"
#include "shell/options.h"
#include "screenkit/screen_frame.h"
#include "settings/settings.h"
#include "logindex/log_state.h"
#include "settings/display_mode.h"
#include "screens/command_request.h"

namespace {


// How the title list (or an abandoned scan) was left.
enum class Leave { QUIT, FILE, EDITOR };

bool is_directory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// What one pass over the arguments finds: the log named and the selection directory.
// Kind options are applied in argument order, so the last one counts.
struct ArgumentPass {
  bool file_named = false;
  std::string selection_dir;
};

void first_argument_pass(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    const OptionWord word = option_word(arg);
    if (word == OptionWord::AT_MODE) g_atMode = 1;
    if (word == OptionWord::TEXT_ONLY) g_graphics = 0;
  }
}

void second_argument_pass(const std::vector<std::string>& args, bool first_cycle_done,
                          ArgumentPass& pass) {
  for (const std::string& arg : args) {
    const OptionWord word = option_word(arg);
    if (word != OptionWord::NONE) {
      apply_kind_option(word, g_kind, g_oldNifty);
      continue;
    }
    // A directory, with or without its final "/", is where the file selection looks.
    if (is_directory(arg)) {
      pass.selection_dir = arg.back() == '/' ? arg : arg + "/";
      continue;
    }
    const SplitName parts = split_file_name(arg);
    if (!parts.dir.empty()) pass.selection_dir = parts.dir;
    if (!(parts.base.empty() && parts.ext.empty()) && !first_cycle_done) {
      pass.file_named = true;
      g_fileName = arg;
    }
  }
}

// The file selection window takes a file when none was named: g_fileName becomes the
// selection directory followed by the chosen entry's full name, g_kind its pattern group.
bool select_log_file(const std::string& selection_dir) {
  return select_file(g_fileName, selection_dir) >= 0;
}

void run_editor_command() {
  show_function_key_line(1);
  {
    ConsoleHandOver hand_over;
    run_command(g_commandLine);
  }
  show_function_key_line(0);
  show_cursor(0);
}

void exit_sequence() {
  restore_crt_mode();
  clear_area(1, 1, 80, g_screenLines);
  if (g_atMode == 0) show_function_key_line(1);
  if (g_linesForced) restore_line_mode();
  move_cursor(1, 1);
  clear_initial_screen();
  remove_break_guard();
  show_cursor(1);
  vdm_detach();
  present_screen();
}

}  // namespace

ViewerResult run_viewer_session(const std::vector<std::string>& args) {
  ViewerResult result;

  vdm_attach();
  speech_set_key_watch(key_waiting);
  g_altLineMode = 0;
  reset_panel();
  install_break_guard();
  show_function_key_line(0);

  int failed_table = 0;
  if (!alloc_title_index(&failed_table)) {
    result.error = EXIT_ERROR_NO_MEMORY;
    result.detail = failed_table == 1 ? EXIT_DETAIL_OFFSET_TABLE : EXIT_DETAIL_LINE_TABLE;
    exit_sequence();
    return result;
  }

  first_argument_pass(args);
  load_settings();
  // A terminal has no graphic screen: every screen is drawn in text mode.
  g_graphics = 0;
  set_panel_pressed(PANEL_SPEECH, g_vdmStop != 0);
  record_screen_state();
  init_graphics();

  bool first_cycle_done = false;
  for (;;) {
    draw_main_screen();
    g_commandRequest = 0;
    ArgumentPass pass;
    get_env_value("KZ", pass.selection_dir);
    result = ViewerResult{};
    g_kind = LOG_NONE;
    g_oldNifty = 0;
    second_argument_pass(args, first_cycle_done, pass);
    const int kind_option = g_kind;

    if (!pass.file_named) {
      if (g_kind == LOG_NONE) g_kind = LOG_KZ;
      draw_panel_down(PANEL_FILE);
      if (!select_log_file(pass.selection_dir)) {
        result.error = EXIT_ERROR_NO_FILE_NAME;
        break;
      }
      draw_panel_up(PANEL_FILE);
    }

    const int open_error = open_log_file(g_fileName, g_logFile);
    if (open_error != EXIT_ERROR_NONE) {
      result.error = open_error;
      result.detail = g_fileName;
      break;
    }
    if (kind_option == LOG_NONE) g_kind = decide_kind(g_fileName, g_kind);
    if (g_kind == LOG_NONE) {
      result.error = EXIT_ERROR_UNKNOWN_KIND;
      break;
    }
    read_history();

    draw_body_frame();
    show_file_name();
    const int built = build_title_index();
    if (built == 1) {
      result.error = EXIT_ERROR_NO_TITLES;
      break;
    }
    // The title number to record: the restored one while it is below the titles found
    // (all of them, or those found before ESC ended the scan), else 0.
    g_savedTitle = settle_saved_title(g_savedTitle, g_titleCount);
    // ESC during the scan goes back to where the log came from: the file selection
    // window when it was chosen there, else it ends the run.
    Leave leave = pass.file_named ? Leave::QUIT : Leave::FILE;
    if (built == 0) {
      const KeyCode key = run_title_list();
      if (scan_code(key) == SCAN_F)
        leave = Leave::FILE;
      else if (g_commandRequest == EDITOR_REQUESTED)
        leave = Leave::EDITOR;
      else
        leave = Leave::QUIT;
    }

    write_history();
    first_cycle_done = true;
    g_logFile.close();

    if (leave == Leave::EDITOR) {
      run_editor_command();
      first_cycle_done = false;  // the named log opens again at once
      continue;
    }
    if (leave == Leave::FILE) continue;  // back to the file selection window
    break;
  }

  free_title_index();
  exit_sequence();
  return result;
}

int run_viewer(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  TerminalSession terminal;
  std::string error;
  if (!terminal.open(&error)) {
    std::fprintf(stderr, "tanlog: %s\n", error.c_str());
    return 1;
  }
  const ViewerResult result = run_viewer_session(args);
  terminal.close();
  if (result.error == EXIT_ERROR_NONE) return 0;
  std::printf("\n%s\n", exit_error_line(result.error, result.detail).c_str());
  std::fflush(stdout);
  return 1;
}
