#include "shell/history.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "console/text_stream.h"
#include "settings/settings.h"
#include "logindex/log_state.h"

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

void read_history() {
  g_history = History();
  g_savedTitle = 0;

  if (!g_historyPath.empty()) {
    TextStream in;
    if (in.open(g_historyPath, StreamMode::Read)) {
      std::string line;
      while (g_history.count < HISTORY_SLOTS && read_whole_line(in, line))
        g_history.slots[g_history.count++] = line;
    }
  }

  const std::string wanted = ascii_lower(g_fileName);
  for (int i = 0; i < g_history.count; ++i) {
    std::string_view path = path_part(g_history.slots[i]);
    if (ascii_lower(path) != wanted) continue;
    g_savedTitle = title_number(g_history.slots[i]);
    std::string front = std::string(path) + '\t';
    for (int j = i; j > 0; --j) g_history.slots[j] = std::move(g_history.slots[j - 1]);
    g_history.slots[0] = std::move(front);
    return;
  }

  // Not found: the new file goes in front, the oldest entry falls off a full history.
  int keep = g_history.count < HISTORY_SLOTS ? g_history.count : HISTORY_SLOTS - 1;
  for (int j = keep; j > 0; --j) g_history.slots[j] = std::move(g_history.slots[j - 1]);
  // Control bytes would end the path early or split the line: they become '?', so the
  // file stays one entry per line (such a name simply never matches again).
  std::string path = g_fileName;
  for (char& c : path)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  cut_at_character(path, HISTORY_LINE_MAX - 1);
  g_history.slots[0] = path + '\t';
  g_history.count = keep + 1;
}

bool write_history() {
  if (g_historyPath.empty()) return true;

  // A new file beside the old one, renamed over it only when wholly written. A history
  // reached through a symbolic link is replaced where the link points, so the link stays.
  std::string target = g_historyPath;
  if (char* real = realpath(g_historyPath.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  const std::string temp = target + "." + std::to_string(getpid()) + ".new";
  unlink(temp.c_str());
  TextStream out;
  if (!out.open(temp, StreamMode::CreateNew)) return false;

  bool ok = true;
  if (g_history.count > 0) {
    char number[16];
    std::snprintf(number, sizeof number, "%u\n", static_cast<unsigned>(g_savedTitle));
    ok = out.write(g_history.slots[0]) && out.write(number);
  }
  for (int i = 1; ok && i < g_history.count; ++i)
    ok = out.write(g_history.slots[i]) && out.write("\n");
  ok = out.close() && ok;

  if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

uint32_t settle_saved_title(uint32_t saved, uint32_t title_count) {
  return saved < title_count ? saved : 0;
}
