#include "screens/clip_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

#include "console/sjis.h"
#include "console/system_services.h"
#include "console/text_screen.h"
#include "console/text_stream.h"
#include "logindex/log_state.h"
#include "logindex/message_access.h"
#include "logindex/title_index.h"
#include "screens/title_list.h"
#include "settings/settings.h"

namespace {

constexpr int TITLE_WIDTH = 78;

bool name_exists(const std::string& name) {
  struct stat st;
  return lstat(name.c_str(), &st) == 0;
}

bool is_blank_line(const char* line) {
  for (; *line; ++line)
    if (*line != ' ') return false;
  return true;
}

// The size of an existing file, or -1 when there is none.
long long file_size(const std::string& name) {
  struct stat st;
  if (stat(name.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}

// Takes back what a failed clip added: the file it created, or the text after `size`.
void undo_clip(const std::string& name, long long size) {
  if (size < 0) {
    unlink(name.c_str());
  } else {
    (void)truncate(name.c_str(), static_cast<off_t>(size));
  }
}

// The outcome, when the caller asked for it; `error` 0 for a clip written. An error the
// system did not name counts as an I/O error.
int report_clip(ClipOutcome* outcome, const std::string& name, int error) {
  if (outcome) {
    outcome->file = name;
    outcome->error = error;
  }
  return error == 0 ? 1 : 0;
}

int failure(int error) { return error != 0 ? error : EIO; }

}  // namespace

std::string log_full_path() {
  std::string name = g_fileName;
  if (!name.empty() && name[0] == '/') return name;
  while (name.compare(0, 2, "./") == 0) {
    name.erase(0, 2);
    while (!name.empty() && name[0] == '/') name.erase(0, 1);
  }
  std::string dir;
  if (!get_current_dir(get_current_drive(), dir)) return g_fileName;
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir + name;
}

int body_lines_to_write() {
  if (g_bodyLast < 0) return 0;
  const int last = g_bodyLast < MAX_BODY_LINES ? g_bodyLast : MAX_BODY_LINES - 1;
  return is_blank_line(g_bodyLines[last]) ? last : last + 1;
}

void append_body_lines(std::string& text) {
  const int lines = body_lines_to_write();
  for (int k = 0; k < lines; ++k) {
    text += g_bodyLines[k];
    text += '\n';
  }
}

std::string clip_file_name(bool append) {
  if (append) return g_clipBase + ".txt";
  char suffix[8];
  std::string name;
  for (int n = 0; n < CLIP_NUMBERS; ++n) {
    std::snprintf(suffix, sizeof suffix, ".%03d", n);
    name = g_clipBase + suffix;
    if (!name_exists(name)) break;
  }
  return name;
}

int write_clip(uint32_t i, bool append, ClipOutcome* outcome) {
  const std::string name = clip_file_name(append);
  const long long size_before = file_size(name);
  TextStream out;
  errno = 0;
  if (!out.open(name, StreamMode::Append)) return report_clip(outcome, name, failure(errno));

  char title[sizeof g_textBuf] = "";
  // The title as the reading screen shows it.
  fetch_title_text(i, title, screen_title_form());
  cut_to_width(title, TITLE_WIDTH);

  std::string text;
  if (!append) {
    // The clip is Shift-JIS text: the path, a UTF-8 file name, is written in Shift-JIS.
    const uint64_t line = i < g_titleCount ? g_titleLineNumbers[i] : 0;
    text += utf8_to_sjis(log_full_path()) + "(" + std::to_string(line) + ")\n\n";
  }
  text += title;
  text += "\n\n";
  append_body_lines(text);
  errno = 0;
  const bool written = out.write(text);
  const int write_error = errno;
  errno = 0;
  if (!out.close() || !written) {
    const int error = failure(written ? errno : write_error);
    undo_clip(name, size_before);
    return report_clip(outcome, name, error);
  }
  beep();
  return report_clip(outcome, name, 0);
}
