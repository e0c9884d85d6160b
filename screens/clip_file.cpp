#include "screens/clip_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "console/system_services.h"
#include "console/text_screen.h"
#include "logindex/message_access.h"
#include "logindex/title_index.h"
#include "logopen/log_state.h"
#include "screenkit/title_form.h"
#include "settings/settings.h"
#include "text/file_name.h"
#include "text/input_file.h"
#include "text/sjis.h"
#include "text/text_stream.h"

namespace {

constexpr int TITLE_WIDTH = 78;

bool is_blank_line(const char* line) {
  for (; *line; ++line)
    if (*line != ' ') return false;
  return true;
}

// The file a clip is written to, open, and whether it was made for this clip.
struct ClipFile {
  TextStream out;
  std::string name;
  bool created = false;
};

// Opens the append clip, or makes the first free numbered clip: each number is tried by
// creating it new, so a file, link or FIFO of that name (or another viewer's clip made
// at the same moment) is never written into and the next number is tried instead. With
// all numbers taken the clip is added to the end of the last one.
bool open_clip_file(bool append, ClipFile& clip) {
  if (!append) {
    char suffix[8];
    for (int n = 0; n < CLIP_NUMBERS; ++n) {
      std::snprintf(suffix, sizeof suffix, ".%03d", n);
      clip.name = g_clipBase + suffix;
      if (clip.out.open(clip.name, StreamMode::CreateExclusive)) {
        clip.created = true;
        return true;
      }
      if (errno != EEXIST) return false;
    }
  } else {
    clip.name = g_clipBase + ".txt";
  }
  // An existing clip file is written only where the user's own links lead, and only when
  // it is a regular file.
  return clip.out.open(clip.name, StreamMode::Append);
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
  if (g_fileName == STANDARD_INPUT_NAME) return shown_input_name(g_fileName);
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

int write_clip(uint32_t i, bool append, ClipOutcome* outcome) {
  ClipFile clip;
  errno = 0;
  if (!open_clip_file(append, clip)) return report_clip(outcome, clip.name, failure(errno));

  char title[sizeof g_textBuf] = "";
  // The title as the reading screen shows it.
  fetch_title_text(open_log_rules(), i, title, screen_title_form());
  cut_to_width(title, TITLE_WIDTH);

  std::string text;
  if (!append) {
    // The clip is Shift-JIS text: the path, a UTF-8 file name, is written in Shift-JIS.
    const uint64_t line = i < g_titleCount ? g_titleLineNumbers[i] : 0;
    text += shown_name_sjis(log_full_path()) + "(" + std::to_string(line) + ")\n\n";
  }
  text += title;
  text += "\n\n";
  append_body_lines(text);
  errno = 0;
  const bool written = clip.out.write(text) && clip.out.flush();
  if (!written) {
    // What a failed clip added is taken back: the file it made, or the text it appended.
    const int error = failure(errno);
    clip.out.take_back();
    clip.out.close();
    if (clip.created) unlink(clip.name.c_str());
    return report_clip(outcome, clip.name, error);
  }
  errno = 0;
  if (!clip.out.close()) {
    const int error = failure(errno);
    if (clip.created) unlink(clip.name.c_str());
    return report_clip(outcome, clip.name, error);
  }
  beep();
  return report_clip(outcome, clip.name, 0);
}
