#include "shell/history.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "logopen/log_state.h"
#include "screens/result_texts.h"
#include "settings/settings.h"
#include "text/file_lock.h"
#include "text/state_file.h"
#include "text/text_stream.h"
#include "text/writable_file.h"

History g_history;

namespace {

// Cuts `s` to at most `max` bytes without leaving a partial UTF-8 sequence at its end
// (file names are UTF-8 here).
void cut_at_character(std::string& s, size_t max) {
  if (s.size() <= max) return;
  size_t cut = max;
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  s.resize(cut);
}

// Reads one whole line into `line` (without its LF), keeping at most HISTORY_LINE_MAX
// bytes; the rest of a longer line is skipped. False at end of file.
bool read_whole_line(TextStream& in, std::string& line) {
  line.clear();
  char buf[1024];
  bool any = false;
  for (;;) {
    size_t n = in.read_line(buf, sizeof buf);
    if (n == 0) return any;
    any = true;
    bool ended = buf[n - 1] == '\n';
    if (ended) --n;
    if (line.size() <= HISTORY_LINE_MAX) line.append(buf, n);
    if (ended) break;
  }
  cut_at_character(line, HISTORY_LINE_MAX);
  return true;
}

// The path part of a line: everything before its first byte below 20h.
std::string_view path_part(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && static_cast<unsigned char>(line[i]) >= 0x20) ++i;
  return line.substr(0, i);
}

// The number after the separator, up to the next byte below 20h; 0 when there is none.
uint32_t title_number(std::string_view line) {
  size_t i = path_part(line).size();
  if (i < line.size()) ++i;  // the separator
  uint64_t value = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    value = value * 10 + static_cast<uint64_t>(line[i] - '0');
    if (value > UINT32_MAX) return UINT32_MAX;  // past every title: the list starts at 0
  }
  return static_cast<uint32_t>(value);
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

namespace {

// Fills `h` from the history file `path` (left empty when it cannot be read).
void read_slots(const std::string& path, History& h) {
  h = History();
  TextStream in;
  if (!in.open(path, StreamMode::Read)) return;
  std::string line;
  while (h.count < HISTORY_SLOTS && read_whole_line(in, line)) h.slots[h.count++] = line;
}

// Brings `file` to slot 0 of `h` (slot 0 then holds the path and a TAB) and returns its
// recorded number, or 0 when it was not in the history.
uint32_t bring_to_front(History& h, const std::string& file) {
  const std::string wanted = ascii_lower(file);
  for (int i = 0; i < h.count; ++i) {
    std::string_view path = path_part(h.slots[i]);
    if (ascii_lower(path) != wanted) continue;
    const uint32_t number = title_number(h.slots[i]);
    std::string front = std::string(path) + '\t';
    for (int j = i; j > 0; --j) h.slots[j] = std::move(h.slots[j - 1]);
    h.slots[0] = std::move(front);
    return number;
  }

  // Not found: the new file goes in front, the oldest entry falls off a full history.
  int keep = h.count < HISTORY_SLOTS ? h.count : HISTORY_SLOTS - 1;
  for (int j = keep; j > 0; --j) h.slots[j] = std::move(h.slots[j - 1]);
  // Control bytes would end the path early or split the line: they become '?', so the
  // file stays one entry per line (such a name simply never matches again).
  std::string path = file;
  for (char& c : path)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  cut_at_character(path, HISTORY_LINE_MAX - 1);
  h.slots[0] = path + '\t';
  h.count = keep + 1;
  return 0;
}

// The file's text: slot 0 with the title number, then the other slots as they were read.
std::string history_text(const History& h, uint32_t saved_title) {
  std::string text;
  for (int i = 0; i < h.count; ++i) {
    text += h.slots[i];
    if (i == 0) text += std::to_string(saved_title);
    text += '\n';
  }
  return text;
}

}  // namespace

void read_history(std::string* refusal) {
  g_history = History();
  if (refusal) refusal->clear();
  std::string target;
  if (!g_historyPath.empty() && resolve_links(g_historyPath, &target)) {
    read_slots(target, g_history);
    // A lock file that is not the user's would stop every write: it is said now, while
    // the user is there to hear it. A lock another viewer holds is no refusal.
    const FileLock lock(target, 0);
    if (refusal && lock.state() == FileLockState::REFUSED)
      *refusal = history_refusal_text(lock.path());
  }
  g_savedTitle = bring_to_front(g_history, g_fileName);
}

bool write_history() {
  if (g_historyPath.empty()) return true;
  // Written where the user's own links lead; a link planted by someone else is not
  // followed, and then nothing is written.
  std::string target;
  if (!resolve_links(g_historyPath, &target)) return false;
  // Another viewer may have written the file since it was read: this viewer's change
  // (its log in front, with its title) is applied to what the file holds now.
  const FileLock lock(target, STATE_FILE_LOCK_WAIT_MS);
  if (!lock.locked()) return false;
  History now;
  read_slots(target, now);
  bring_to_front(now, g_fileName);
  if (!replace_state_file(target, history_text(now, g_savedTitle))) return false;
  g_history = now;
  return true;
}

uint32_t settle_saved_title(uint32_t saved, uint32_t title_count) {
  return saved < title_count ? saved : 0;
}
