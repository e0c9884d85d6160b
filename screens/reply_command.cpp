#include "screens/reply_command.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include "console/screen_backend.h"
#include "console/system_services.h"
#include "console/text_screen.h"
#include "graphics/graphic_screen.h"
#include "logindex/message_access.h"
#include "logindex/title_index.h"
#include "logopen/log_state.h"
#include "screens/clip_file.h"
#include "settings/display_mode.h"
#include "settings/settings.h"
#include "text/shell_quote.h"
#include "text/sjis.h"
#include "text/temporary_files.h"
#include "text/text_stream.h"

namespace {

constexpr int TITLE_WIDTH = 78;

struct ReplyKey {
  int scan;
  char action;
};

constexpr ReplyKey REPLY_KEYS[] = {
    {.scan = 0x12, .action = '0'},  // E
    {.scan = 0x13, .action = '1'},  // R
    {.scan = 0x11, .action = '2'},  // W
    {.scan = 0x2F, .action = '3'},  // M
    {.scan = 0x16, .action = '4'},  // U
    {.scan = 0x1F, .action = '5'},  // D
};

// Removes the reply file at the end of its scope.
class RemoveAtEnd {
 public:
  explicit RemoveAtEnd(std::string path) : path_(std::move(path)) {}
  ~RemoveAtEnd() { unlink(path_.c_str()); }
  RemoveAtEnd(const RemoveAtEnd&) = delete;
  RemoveAtEnd& operator=(const RemoveAtEnd&) = delete;

 private:
  std::string path_;
};

}  // namespace

char reply_action(int scan) {
  for (const ReplyKey& k : REPLY_KEYS)
    if (k.scan == scan) return k.action;
  return 0;
}

const std::string* reply_command_text() {
  int slot = -1;
  switch (g_kind) {
    case LOG_NIFTY: slot = 0; break;
    case LOG_ABCNET: slot = 1; break;
    case LOG_AWATALK: slot = 2; break;
    default: return nullptr;
  }
  const std::string& command = g_replyCommand[slot];
  return command.empty() ? nullptr : &command;
}

std::string reply_file_name() { return g_clipBase + ".tmp"; }

namespace {

// Creates this run's reply file; `path` receives its name.
bool create_reply_file(TextStream& out, std::string& path) {
  path = reply_file_name();
  if (out.open(path, StreamMode::CreateNew)) return true;
  if (errno != EEXIST) return false;
  // The name is taken (by another viewer's reply, or by anything else, which is left as
  // it is): a new name beside it, with the same extension.
  path = g_clipBase + ".XXXXXX.tmp";
  const int fd = mkostemps(path.data(), 4, O_CLOEXEC);
  if (fd < 0) return false;
  if (out.write_to_descriptor(fd)) return true;
  unlink(path.c_str());
  return false;
}

}  // namespace

std::string write_reply_file(uint32_t i) {
  TextStream out;
  std::string path;
  if (!create_reply_file(out, path)) return "";

  char title[sizeof g_textBuf] = "";
  fetch_title_text(open_log_rules(), i, title, TITLE_FULL_FORM);
  cut_to_width(title, TITLE_WIDTH);
  std::string text = title;
  text += '\n';
  append_body_lines(text);
  const bool written = out.write(text);
  const int write_error = errno;
  if (!out.close() || !written) {
    // The errno of the failure is kept for the caller's report.
    const int error = written ? errno : write_error;
    unlink(path.c_str());
    errno = error;
    return "";
  }
  return path;
}

std::string reply_command_line(const std::string& command, const std::string& path, char action) {
  return command + " " + shell_quote(path) + " " + action;
}

ReplyOutcome run_reply_command(int scan, uint32_t i) {
  ReplyOutcome outcome;
  const char action = reply_action(scan);
  const std::string* command = reply_command_text();
  if (action == 0 || command == nullptr) return outcome;
  outcome.command = *command;
  errno = 0;
  const std::string path = write_reply_file(i);
  if (path.empty()) {
    outcome.file = reply_file_name();
    outcome.file_error = errno != 0 ? errno : EIO;
    return outcome;
  }
  outcome.file = path;
  const TemporaryFileName removed_at_termination(path);
  RemoveAtEnd remove(path);

  const std::string line = reply_command_line(*command, path, action);
  const int saved = save_area(1, 1, 80, g_screenLines);
  // The command finds an empty graphic screen; the text screen stays as it is.
  if (g_graphics) clear_graphics(0);
  show_function_key_line(1);
  {
    ConsoleHandOver hand_over;
    outcome.status = run_command(line);
    outcome.ran = true;
  }
  show_function_key_line(0);
  show_cursor(0);
  if (saved) restore_area();
  return outcome;
}
