#include "shell/viewer.h"

#include <chrono>
#include <cstdio>
#include <sys/stat.h>

#include "console/keyboard.h"
#include "console/screen_backend.h"
#include "console/system_services.h"
#include "console/text_screen.h"
#include "graphics/drawing.h"
#include "graphics/graphic_screen.h"
#include "logindex/title_index.h"
#include "logopen/log_kind.h"
#include "logopen/log_open.h"
#include "logopen/log_state.h"
#include "screenkit/auto_reading.h"
#include "screenkit/key_panel.h"
#include "screenkit/result_row.h"
#include "screenkit/screen_frame.h"
#include "screens/command_request.h"
#include "screens/file_selection.h"
#include "screens/log_copy_screen.h"
#include "screens/search_in_log.h"
#include "screens/title_index_screen.h"
#include "screens/title_list.h"
#include "settings/display_mode.h"
#include "settings/settings.h"
#include "shell/exit_error.h"
#include "shell/history.h"
#include "shell/mark_store.h"
#include "shell/open_reports.h"
#include "shell/options.h"
#include "shell/termination.h"
#include "shell/window_loader.h"
#include "speech/speech.h"
#include "terminal/terminal_backend.h"
#include "text/archive_input.h"
#include "text/break_guard.h"
#include "text/file_name.h"
#include "text/sjis.h"

namespace {

// How long one wait for the error line to be spoken lasts before it looks again.
constexpr int WAIT_SLICE_MS = 100;

// How one cycle of the outer loop ended: the title list (or an abandoned scan) was left
// to quit, for the file selection or for the editor, or the cycle failed with an error.
enum class Leave { QUIT, FILE, EDITOR, FAILED };

bool is_directory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// What one pass over the arguments finds: the log named, the selection directory and the
// kind option. Kind options are applied in argument order, so the last one counts.
struct ArgumentPass {
  bool file_named = false;
  std::string selection_dir;
  LogRules option;  // kind LOG_NONE: no kind option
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
      apply_kind_option(word, pass.option.kind, pass.option.old_nifty);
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

void run_editor_command() {
  // The command runs over an empty graphic screen.
  if (g_graphics) clear_graphics(0);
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
  if (g_graphics) {
    clear_graphics(0);
    if (g_atMode == 0) {
      set_display_page(0);
      set_draw_page(0);
      load_default_palette();
      restore_digital_palette();
    } else {
      graphics_off();
    }
  } else {
    clear_area(1, 1, 80, g_screenLines);
  }
  if (g_atMode == 0) show_function_key_line(1);
  if (g_linesForced) restore_line_mode();
  move_cursor(1, 1);
  clear_initial_screen();
  remove_break_guard();
  show_cursor(1);
  vdm_detach();
  present_screen();
}

// The viewer's state across the cycles of the outer loop.
struct Session {
  const std::vector<std::string>* args = nullptr;
  bool first_cycle_done = false;  // the log named on the command line has been opened
  ViewerResult result;
  // The log left for the editor and the title it was on: it opens there again, also
  // without a history.
  std::string editor_log;
  uint32_t editor_title = 0;
  // The encoding the command line asked for, over TNL_ENCODING.
  std::optional<LogEncoding> encoding;
  // The log open now was read in another encoding: the note shown after its name.
  std::string encoding_note;
  // The history cannot be written (its lock file is not the user's): the result row's
  // text shown when the title list comes up, else empty.
  std::string history_refusal;
  // The text searched for and the texts searched lately, across the logs of the run.
  LogSearch search;
  // The message a search of the file selection found in the log chosen, or NO_MESSAGE.
  uint32_t found_message = NO_MESSAGE;
};

// Speech, the break guard, the index blocks, the options and the settings, the panel and
// the screen. False when the index blocks cannot be had (the error is in the result).
bool start_up(Session& s) {
  // The display as at the start of a program: graphics on until an option, a setting or
  // a terminal turns them off, and an empty graphic screen.
  reset_display_mode();
  reset_graphic_screen();
  vdm_attach();
  speech_set_key_watch(key_waiting);
  g_altLineMode = 0;
  reset_panel();
  reset_auto_reading();
  reset_result_row();
  install_break_guard();
  show_function_key_line(0);

  int failed_table = 0;
  if (!alloc_title_index(&failed_table)) {
    s.result.error = EXIT_ERROR_NO_MEMORY;
    s.result.detail = failed_table == 1 ? EXIT_DETAIL_OFFSET_TABLE : EXIT_DETAIL_LINE_TABLE;
    return false;
  }

  first_argument_pass(*s.args);
  load_settings();
  speech_set_voice(g_speechVoice);
  // A terminal has no graphic screen: every screen is drawn in text mode.
  const ScreenBackend* backend = installed_screen_backend();
  if (!backend || !backend->has_graphic_screen()) g_graphics = 0;
  set_panel_pressed(PANEL_SPEECH, g_vdmStop != 0);
  s.search.texts = load_search_texts(search_texts_path(g_historyPath));
  record_screen_state();
  init_graphics();
  return true;
}

// The cycle ends with an error line.
Leave fail(Session& s, int error, const std::string& detail = "") {
  s.result.error = error;
  s.result.detail = detail;
  return Leave::FAILED;
}

// What the file name row shows, said once the titles are found: the log's name (an
// archive's member as ARCHIVE:MEMBER), the count of its titles and, for a log read in
// another encoding, the note of it ("UTF-8 〓3"). What the title list says then follows.
void say_log_opened(const std::string& encoding_note_sjis) {
  const auto last_part = [](const std::string& path) {
    const SplitName parts = split_file_name(path);
    return parts.base + parts.ext;
  };
  std::string archive, member;
  const std::string name = split_member_name(g_fileName, archive, member)
                               ? last_part(archive) + " " + member
                               : last_part(g_fileName);
  std::string text = shown_name_sjis(name) + " " + std::to_string(g_titleCount) + SJ("件");
  if (!encoding_note_sjis.empty()) text += " " + encoding_note_sjis;
  speak_result(text.c_str(), SPEECH_LEVEL_TEXT);
}

// The arguments as this cycle reads them.
ArgumentPass read_arguments(const Session& s) {
  ArgumentPass pass;
  get_env_value("KZ", pass.selection_dir);
  second_argument_pass(*s.args, s.first_cycle_done, pass);
  return pass;
}

// How the log named or chosen is opened: the kind option, the kind to fall back on (the
// file selection's group, or none), the encoding and the copy screen.
LogOpenRequest open_request(const Session& s, const LogRules& option, int fallback_kind) {
  return LogOpenRequest{.option = option,
                        .fallback_kind = fallback_kind,
                        .input = InputOptions{.encoding = s.encoding.value_or(g_logEncoding)},
                        .hooks = log_copy_screen_hooks()};
}

// The file selection window takes a file when none was named, with the file field drawn
// pressed while it is open: g_fileName becomes the selection directory followed by the
// chosen entry's full name, *group its pattern group, which is the log's kind when
// neither the option nor its name decides one. It starts with the group of the kind
// option, else with the first. A log chosen among the matches of a search, which opens
// each log as open_log does, opens at the message found (s.found_message).
bool choose_log_file(Session& s, const ArgumentPass& pass, int* group) {
  *group = pass.option.kind != LOG_NONE ? pass.option.kind : LOG_KZ;
  draw_panel_down(PANEL_FILE);
  if (select_file(g_fileName, pass.selection_dir, group, s.search, &s.found_message,
                  open_request(s, pass.option, LOG_NONE)) < 0)
    return false;
  draw_panel_up(PANEL_FILE);
  return true;
}

// How the log named or chosen was opened.
enum class Opened { YES, FAILED, ABANDONED };

// The log named or chosen is opened (a stream copied first, ESC abandoning the copy), its
// kind decided (unless an option forced it; `fallback_kind` is the file selection's
// group, or none) and its title position read from the history. FAILED after an error
// (in the result).
Opened open_log(Session& s, const LogRules& option, int fallback_kind) {
  speech_silence();  // what was spoken of the log before, or of the file selection, stops
  LogOpenNote note;
  const LogOpen opened = open_the_log(g_fileName, open_request(s, option, fallback_kind), &note);
  s.encoding_note = utf8_to_sjis(encoding_note(note.input));
  if (opened == LogOpen::ABANDONED) return Opened::ABANDONED;
  if (opened == LogOpen::CHOOSE_MEMBER) {
    // An archive of several logs: one is chosen, and opened as ARCHIVE:MEMBER.
    const int chosen = select_archive_member(note.input.members, g_fileName);
    if (chosen < 0) return Opened::ABANDONED;
    g_fileName = member_log_name(g_fileName,
                                 member_reference(note.input.members[static_cast<size_t>(chosen)]));
    return open_log(s, option, fallback_kind);
  }
  if (opened != LogOpen::OPENED) {
    // A log of no kind is named as the others are: the user learns which one it was.
    fail(s, open_exit_error(opened), opened == LogOpen::UNKNOWN_KIND ? g_fileName : note.detail);
    return Opened::FAILED;
  }
  read_history(&s.history_refusal);
  if (g_historyPath.empty() && !s.editor_log.empty() && g_fileName == s.editor_log)
    g_savedTitle = s.editor_title;
  s.editor_log.clear();
  if (s.found_message != NO_MESSAGE) g_savedTitle = s.found_message;
  s.found_message = NO_MESSAGE;
  return Opened::YES;
}

// The title list on the indexed log, and where it leads.
Leave run_list(LogSearch& search) {
  // A limited list and the end of a search belong to the log they were made on.
  search.limited = false;
  search.shown.clear();
  search.end_reached = 0;
  search.went_round = false;
  const KeyCode key = run_title_list(search);
  if (scan_code(key) == SCAN_F) return Leave::FILE;
  if (g_commandRequest == EDITOR_REQUESTED) return Leave::EDITOR;
  return Leave::QUIT;
}

// One cycle: a log is taken, opened, indexed and shown; the history is written and the
// log closed again.
Leave run_cycle(Session& s) {
  draw_main_screen();
  clear_command_request();
  s.result = ViewerResult{};
  const ArgumentPass pass = read_arguments(s);
  int group = LOG_NONE;  // the file selection's, for a log chosen there
  if (!pass.file_named && !choose_log_file(s, pass, &group))
    return fail(s, EXIT_ERROR_NO_FILE_NAME);
  switch (open_log(s, pass.option, group)) {
    case Opened::YES: break;
    case Opened::FAILED: return Leave::FAILED;
    case Opened::ABANDONED:
      // ESC while a stream was copied: back to where the log came from, as after ESC
      // during the scan, with nothing to record.
      s.first_cycle_done = true;
      return pass.file_named ? Leave::QUIT : Leave::FILE;
  }

  draw_body_frame();
  show_file_name();
  show_file_note(s.encoding_note);
  const int built = build_title_index();
  // The progress box goes: the title list writes its rows over the text.
  if (g_graphics) fill_box(252, 152, 388, 200, 4);
  if (built == TITLE_SCAN_NO_TITLES) return fail(s, EXIT_ERROR_NO_TITLES, g_fileName);
  if (built == TITLE_SCAN_NO_OFFSETS || built == TITLE_SCAN_NO_LINES)
    return fail(s, EXIT_ERROR_NO_MEMORY,
                built == TITLE_SCAN_NO_OFFSETS ? EXIT_DETAIL_OFFSET_TABLE : EXIT_DETAIL_LINE_TABLE);
  // The title number to record: the restored one while it is below the titles found
  // (all of them, or those found before ESC ended the scan), else 0.
  g_savedTitle = settle_saved_title(g_savedTitle, g_titleCount);
  if (built == TITLE_SCAN_DONE) say_log_opened(s.encoding_note);
  if (built == TITLE_SCAN_DONE && !s.history_refusal.empty())
    show_result(s.history_refusal, ResultVoice::FOLLOW);
  // The marks kept for the log; those a rewritten log can no longer place are said once
  // (the file then keeps only what was placed).
  std::string marks_note;
  MessageMarks loaded_marks;
  if (built == TITLE_SCAN_DONE) loaded_marks = load_marks(&marks_note);
  if (!marks_note.empty()) show_result(marks_note, ResultVoice::FOLLOW);
  // ESC during the scan goes back to where the log came from: the file selection
  // window when it was chosen there, else it ends the run.
  const Leave leave = built == TITLE_SCAN_DONE ? run_list(s.search)
                      : pass.file_named        ? Leave::QUIT
                                               : Leave::FILE;

  write_history();
  if (built == TITLE_SCAN_DONE) save_marks(loaded_marks);
  s.first_cycle_done = true;
  g_logFile.close();
  return leave;
}

// The error line, once the screen is the user's again; the exit status.
int report_result(const ViewerResult& result) {
  if (result.error == EXIT_ERROR_NONE) return 0;
  std::printf("\n%s\n", exit_error_line(result.error, result.detail).c_str());
  std::fflush(stdout);
  return 1;
}

// With TNL_SPEAK_LIST the error line that ends the run is spoken first, and heard to its
// end (or until a key is pressed) before speech is closed. A server that has stopped
// answering does not keep the viewer from ending: the wait gives up after a time generous
// for a slow voice, 3 s and 0.6 s a character of the line.
void speak_error_line(const ViewerResult& result) {
  if (g_speakList == 0 || result.error == EXIT_ERROR_NONE) return;
  const std::string line = exit_error_line_sjis(result.error, result.detail);
  speak(line.c_str(), SPEECH_LEVEL_TEXT);
  long characters = 0;
  for (size_t i = 0; i < line.size(); ++characters)
    i += is_sjis_lead(static_cast<unsigned char>(line[i])) ? 2U : 1U;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(3000) +
                       std::chrono::milliseconds(600) * characters;
  while (speech_wait_spoken(WAIT_SLICE_MS) == SpeechProgress::SPEAKING &&
         std::chrono::steady_clock::now() < give_up) {}
}

}  // namespace

ViewerResult run_viewer_session(const std::vector<std::string>& args,
                                std::optional<LogEncoding> encoding) {
  Session s;
  s.args = &args;
  s.encoding = encoding;
  if (!start_up(s)) {
    speak_error_line(s.result);
    exit_sequence();
    return s.result;
  }
  for (;;) {
    const Leave leave = run_cycle(s);
    if (leave == Leave::EDITOR) {
      s.editor_log = g_fileName;
      s.editor_title = g_savedTitle;
      run_editor_command();
      s.first_cycle_done = false;  // the named log opens again at once
      continue;
    }
    if (leave != Leave::FILE) break;  // FILE: back to the file selection window
  }
  free_title_index();
  speak_error_line(s.result);
  exit_sequence();
  return s.result;
}

int run_viewer(const std::vector<std::string>& args, std::optional<LogEncoding> encoding) {
  prepare_viewer_termination();
  TerminalSession terminal;
  std::string error;
  if (!terminal.open(&error)) {
    std::fprintf(stderr, "tanlog: %s\n", error.c_str());
    return 1;
  }
  const ViewerResult result = run_viewer_session(args, encoding);
  terminal.close();
  return report_result(result);
}

int run_viewer_in_window(const std::vector<std::string>& args, const std::string& screenshot,
                         std::optional<LogEncoding> encoding) {
  prepare_viewer_termination();
  ModuleWindow window;
  std::string error;
  if (!window.open(WindowOptions{.screenshot_path = screenshot, .scale = 0}, &error)) {
    std::fprintf(stderr, "tanlog: %s\n", error.c_str());
    return 1;
  }
  const ViewerResult result = run_viewer_session(args, encoding);
  window.close();
  return report_result(result);
}
