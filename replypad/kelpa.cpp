#include "replypad/kelpa.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "console/keyboard.h"
#include "console/line_terminal.h"
#include "console/system_services.h"
#include "replypad/kelpa_settings.h"
#include "replypad/pad_file.h"
#include "replypad/title_fields.h"
#include "text/memory_blocks.h"
#include "text/sjis.h"
#include "text/text_stream.h"

namespace {

constexpr const char* USAGE =
    "usage: kelpa FILE [ACTION]\n"
    "       kelpa --help | --version\n"
    "Appends an entry for the message in FILE (its title line, then its body, as the\n"
    "viewer tanlog writes it) to the pad file and opens the pad in the editor.\n"
    "ACTION 0 opens the pad without adding an entry; 1-9 choose the template *N_BEG ...\n"
    "*N_END of the definition file; without one the @INPUT prompt asks for a key.\n"
    "Definition file: kelpa.DEF or kelpa.def beside the program, then in\n"
    "$XDG_CONFIG_HOME/tanlog/ (default ~/.config/tanlog/); the ID file likewise as\n"
    "kelpa.ID or kelpa.id. Settings: @TITLE_LINE, @PAD_NAME (default kelpa.pad),\n"
    "@EDITOR (default \"vz %s\"), @MSG_NO (1-5), @ID (26-8), @TITLE_DAT (44-20),\n"
    "@INYO_CHAR, @INPUT. Template placeholders: %no %ti %hn %id; a line \"$<\" quotes\n"
    "the message.\n"
    "Exit status: the editor's; 1 when nothing was done.\n";

BlockHandle load_definition() {
  const BlockHandle block = alloc_block(DEFINITION_BLOCK_SIZE);
  if (block == 0) return 0;
  for (const std::string& path : kelpa_file_candidates(".DEF", ".def"))
    if (load_file_to_block(path, DEFINITION_BLOCK_SIZE, block) > 0) return block;
  free_block(block);
  return 0;
}

// Shows the prompt and takes one key from the terminal (or standard input); the key's
// character is the action, echoed when it can be shown. No action (0) when the prompt
// or the echo cannot be written: nothing is chosen blind.
char ask_for_action() {
  std::string prompt = "\r";
  prompt += sjis_to_utf8(g_prompt);
  std::fputs(prompt.c_str(), stdout);
  if (std::fflush(stdout) != 0) return 0;
  char action = 0;
  {
    LineTerminalSession keys;
    if (keys.open(nullptr)) action = static_cast<char>(wait_key() & 0xFF);
  }
  const unsigned char shown = static_cast<unsigned char>(action);
  if (shown >= 0x20 && shown < 0x7F) std::fputc(action, stdout);
  std::fputc('\n', stdout);
  return std::fflush(stdout) == 0 ? action : 0;
}

int run_editor() {
  const int status = run_command(editor_command_line(g_editorFormat, g_padName));
  return status < 0 ? 127 : status;
}

}  // namespace

bool read_message_lines(const std::string& path, std::vector<std::string>& lines) {
  lines.clear();
  TextStream in;
  if (!in.open(path, StreamMode::Read)) return false;
  char buf[4096];
  bool open_line = false;
  for (;;) {
    const size_t n = in.read_line(buf, sizeof buf);
    if (n == 0) break;
    std::string_view piece(buf, n);
    const bool ends = piece.back() == '\n';
    if (ends) piece.remove_suffix(1);
    if (open_line) {
      lines.back().append(piece);
    } else {
      lines.emplace_back(piece);
    }
    open_line = !ends;
  }
  return !in.error();
}

int run_kelpa(int argc, char** argv) {
  if (argc < 2) return KELPA_EARLY_END;
  const std::string_view first = argv[1];
  if (first == "--help") {
    std::fputs(USAGE, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (first == "--version") {
    std::printf("kelpa %s\n", TANLOG_VERSION);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }

  reset_kelpa_settings();
  reset_title_fields();
  const BlockHandle definition = load_definition();
  if (definition == 0) return KELPA_EARLY_END;
  apply_kelpa_settings(definition);

  const char choice = argc >= 3 ? argv[2][0] : '\0';
  if (choice == '0') {
    free_block(definition);
    recover_pad(g_padName);
    return run_editor();
  }
  const bool asked = choice < '1' || choice > '9';
  g_action = asked ? ask_for_action() : choice;
  const int lines = read_template(definition, g_action);
  free_block(definition);
  // A key at the prompt without a template cancels; an action the caller named without
  // one, or a prompt that could not be written (no action), is a failure.
  if (lines == 0) return asked && g_action != 0 ? KELPA_CANCELLED : KELPA_EARLY_END;

  // The message is read whole before the pad is touched: a message file that goes away
  // later cannot cut an entry short.
  std::vector<std::string> message;
  if (!read_message_lines(argv[1], message)) return KELPA_EARLY_END;
  if (g_titleLineNo < 1 || static_cast<size_t>(g_titleLineNo) > message.size())
    return KELPA_EARLY_END;
  read_title_fields(message[static_cast<size_t>(g_titleLineNo - 1)],
                    kelpa_file_candidates(".ID", ".id"));

  // The pad is unlocked again before the editor starts.
  std::string error;
  if (!write_pad(open_pad(g_padName, &error), message)) {
    if (!error.empty()) std::fprintf(stderr, "kelpa: %s\n", error.c_str());
    return KELPA_EARLY_END;
  }
  return run_editor();
}
