#include "screens/file_selection.h"

#include <dirent.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <set>
#include <sys/stat.h>

#include "console/keyboard.h"
#include "console/text_screen.h"
#include "logopen/log_state.h"
#include "screenkit/help_window.h"
#include "screenkit/key_panel.h"
#include "screenkit/screen_frame.h"
#include "screenkit/spoken_words.h"
#include "screenkit/unused_key.h"
#include "screens/folder_search.h"
#include "screens/search_in_log.h"
#include "settings/display_mode.h"
#include "settings/settings.h"
#include "speech/speech.h"
#include "text/file_name.h"
#include "text/input_file.h"
#include "text/member_name.h"
#include "text/sjis.h"

namespace {

constexpr int KIND_COUNT = 5;
// choose_file's result for / (besides -1 TAB and -2 ESC).
constexpr int CHOSE_SEARCH = -3;
constexpr int HEADER_ROW = 3;
constexpr int FIRST_LIST_ROW = 5;
constexpr int FIRST_LIST_COLUMN = 3;
constexpr int LAST_LIST_COLUMN = 79;  // column 80 is the right edge of the box
constexpr int PATH_COLUMN = 12;
constexpr int PAGE_LABEL_COLUMN = 67;
constexpr int PAGE_NUMBER_COLUMN = 72;
// The pattern shown on the header row must end before "Page:".
constexpr int PATH_SHOWN_MAX = PAGE_LABEL_COLUMN - PATH_COLUMN - 1;

const std::vector<std::vector<const char*>> PATTERN_GROUPS = {
    {"*.kzd"},  {"fgal*.*", "feye*.*", "fnec*.*", "fham*.*", "nif*.*", "*.nif", "*.log"},
    {"abc*.*"}, {"awa*.*"},
    {"*.ksi"},
};

int rows_per_column() { return g_screenLines - 6; }

// The layouts a list may take, the most columns first: the number of columns and the
// distance from the start of one to the next.
struct LayoutChoice {
  int columns;
  int stride;
};
constexpr LayoutChoice LAYOUTS[] = {
    {.columns = FILE_COLUMNS, .stride = 16},
    {.columns = 3, .stride = 26},
    {.columns = 2, .stride = 39},
    {.columns = 1, .stride = FILE_ROW_WIDTH},
};

int column_start(const FileLayout& l, int column) { return FIRST_LIST_COLUMN + l.stride * column; }

// The columns the entries of `column` have: up to the next column, one blank between;
// the last one up to column 79, inside the box.
int column_width(const FileLayout& l, int column) {
  if (column == l.columns - 1) return LAST_LIST_COLUMN + 1 - column_start(l, column);
  return l.stride - 1;
}

// Entry k of a page (from 0).
int entry_column(const FileLayout& l, int k) { return column_start(l, k / l.per_column); }
int entry_row(const FileLayout& l, int k) { return k % l.per_column * l.lines + FIRST_LIST_ROW; }

// True when every entry's text fits the column it falls in with `choice`.
bool layout_fits(const std::vector<FileEntry>& list, const LayoutChoice& choice, int rows) {
  const FileLayout l{
      .columns = choice.columns, .stride = choice.stride, .lines = 1, .per_column = rows};
  const int page = l.columns * rows;
  for (size_t i = 0; i < list.size(); ++i) {
    const int column = static_cast<int>(i) % page / rows;
    if (static_cast<int>(list[i].shown.size()) > column_width(l, column)) return false;
  }
  return true;
}

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool glob_matches(const char* p, const char* n) {
  // Iterative '*' matching with one backtrack point: linear in practice.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*n) {
    if (*p == '*') {
      star = p++;
      resume = n;
    } else if (*p == '?' || (*p && fold(*p) == fold(*n))) {
      ++p;
      ++n;
    } else if (star) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == '\0';
}

// The cut of a Shift-JIS text to at most `max` bytes (one byte per column) that splits
// no double-byte character.
std::string cut_columns(const std::string& sjis, size_t max) {
  return sjis.substr(0, sjis_prefix_length(sjis, max));
}

bool fits_8_3(const std::string& sjis) {
  size_t dot = sjis.find('.');
  size_t base = dot == std::string::npos ? sjis.size() : dot;
  if (base == 0 || base > 8) return false;
  if (dot == std::string::npos) return true;
  std::string ext = sjis.substr(dot + 1);
  return ext.size() <= 3 && ext.find('.') == std::string::npos;
}

// The lines entry k of the page is shown in: its text, in a single column as many
// pieces of the row's width as it needs (never splitting a character), at most l.lines.
std::vector<std::string> entry_lines(const FileLayout& l, const FileEntry& e, int k) {
  const auto width = static_cast<size_t>(column_width(l, k / l.per_column));
  std::vector<std::string> lines;
  std::string_view rest = e.shown;
  do {
    const size_t n = sjis_prefix_length(rest, width);
    lines.emplace_back(rest.substr(0, n));
    rest.remove_prefix(n);
  } while (!rest.empty() && static_cast<int>(lines.size()) < l.lines);
  return lines;
}

void toggle_entry(const FileLayout& l, const std::vector<FileEntry>& list, int first, int s) {
  const std::vector<std::string> lines = entry_lines(l, list[static_cast<size_t>(first + s)], s);
  // The first line at least as wide as the 8.3 layout, the rest of a long name as it is.
  for (size_t i = 0; i < lines.size(); ++i) {
    const int width = static_cast<int>(lines[i].size());
    toggle_highlight(entry_column(l, s), entry_row(l, s) + static_cast<int>(i),
                     i == 0 ? std::max(width, FILE_ENTRY_WIDTH) : width, HIGHLIGHT_REVERSE);
  }
}

void show_header(const std::string& path) {
  clear_area(2, HEADER_ROW, 79, HEADER_ROW);
  set_text_colour(g_infoColour % 10, g_infoColour / 10);
  put_text_at(3, HEADER_ROW, SJ("FileName:").c_str());
  set_text_colour(g_infoDataColour % 10, g_infoDataColour / 10);
  put_text_at(PATH_COLUMN, HEADER_ROW, cut_columns(shown_name_sjis(path), PATH_SHOWN_MAX).c_str());
}

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

// The state of choose_file: entry indexes relative to the page's first entry.
struct FileChooser {
  const std::vector<FileEntry>* list = nullptr;
  FileLayout layout;
  int rows = 0;       // entries per column
  int page_size = 0;  // entries on a full page
  int pages = 0;
  int page = 1;
  int first = 0;    // index in the list of the page's first entry
  int last = 0;     // the last entry shown on the page
  int cursor = 0;   // the highlighted entry
  int old = 0;      // the highlighted entry before the key
  int spoken = -1;  // index in the list of the entry spoken last (TNL_SPEAK_LIST)
  KeyCode key = 0;
  int result = 0;     // what choose_file returns
  std::string where;  // what is listed, said after the place by I
};

// What is left to do after a key has been handled.
enum class ChooseAfter {
  MOVE,     // the highlight goes off at the old place and on at the cursor
  REDRAWN,  // a new page is shown, with nothing highlighted yet
  DONE,     // choose_file returns the result
};

FileChooser open_chooser(const std::vector<FileEntry>& list) {
  FileChooser c;
  c.list = &list;
  c.layout = file_layout(list);
  c.rows = c.layout.per_column;
  c.page_size = c.layout.columns * c.rows;
  const int count = static_cast<int>(list.size());
  c.pages = (count + c.page_size - 1) / c.page_size;
  c.last = show_file_page(list, c.layout, c.first, c.page, c.pages);
  return c;
}

ChooseAfter give_up(FileChooser& c) {
  c.result = -2;
  return ChooseAfter::DONE;
}

ChooseAfter next_pattern(FileChooser& c) {
  c.result = -1;
  return ChooseAfter::DONE;
}

// /: the logs of every kind are searched (select_file does it).
ChooseAfter search_logs(FileChooser& c) {
  c.result = CHOSE_SEARCH;
  return ChooseAfter::DONE;
}

ChooseAfter choose_entry(FileChooser& c) {
  c.result = c.first + c.cursor;
  return ChooseAfter::DONE;
}

// Up from the first entry: the last one.
ChooseAfter entry_up(FileChooser& c) {
  if (--c.cursor < 0) c.cursor = c.last;
  return ChooseAfter::MOVE;
}

// Down from the last entry: the first one.
ChooseAfter entry_down(FileChooser& c) {
  if (++c.cursor > c.last) c.cursor = 0;
  return ChooseAfter::MOVE;
}

// Right from the last column: the next row of the first column.
ChooseAfter column_right(FileChooser& c) {
  c.cursor += c.rows;
  if (c.cursor > c.last) {
    c.cursor = c.cursor % c.rows + 1;
    if (c.cursor >= c.rows || c.cursor > c.last) c.cursor = 0;
  }
  return ChooseAfter::MOVE;
}

// Left from the first column: the row above in the last column (in the first one when
// the last column is too short); from the first entry, the last one.
ChooseAfter column_left(FileChooser& c) {
  const int old_row = c.old % c.rows;
  c.cursor -= c.rows;
  if (c.cursor < 0) {
    if (c.old == 0) {
      c.cursor = c.last;
    } else {
      c.cursor = c.rows * (c.last / c.rows) + old_row - 1;
      if (c.cursor > c.last) c.cursor = old_row - 1;
    }
  }
  return ChooseAfter::MOVE;
}

// F11: the help window; once it is closed, the entry under the bar is said again.
ChooseAfter show_selection_help(FileChooser& c) {
  show_help(KEY_CONTEXT_FILE_SELECT);
  const int index = c.first + c.cursor;
  if (index >= 0 && static_cast<size_t>(index) < c.list->size())
    speak(shown_name_sjis((*c.list)[static_cast<size_t>(index)].name).c_str(), SPEECH_LEVEL_TEXT);
  return ChooseAfter::MOVE;
}

void show_page(FileChooser& c, int page) {
  c.first += (page - c.page) * c.page_size;
  c.page = page;
  c.last = show_file_page(*c.list, c.layout, c.first, c.page, c.pages);
  c.cursor = 0;
}

ChooseAfter page_forward(FileChooser& c) {
  if (c.page >= c.pages) {
    beep();
    return ChooseAfter::MOVE;
  }
  show_page(c, c.page + 1);
  return ChooseAfter::REDRAWN;
}

ChooseAfter page_back(FileChooser& c) {
  if (c.first <= 0) {
    beep();
    return ChooseAfter::MOVE;
  }
  show_page(c, c.page - 1);
  return ChooseAfter::REDRAWN;
}

struct ChooserKey {
  KeyCode key;
  ChooseAfter (*handle)(FileChooser&);
};

// Keys without an entry change nothing.
const ChooserKey CHOOSER_KEYS[] = {
    {.key = KEY_ESC, .handle = give_up},               // -2: no file
    {.key = KEY_TAB, .handle = next_pattern},          // -1: the next pattern
    {.key = KEY_RETURN, .handle = choose_entry},       // the highlighted entry
    {.key = KEY_UP, .handle = entry_up},               // wrapping on the page
    {.key = KEY_DOWN, .handle = entry_down},           // wrapping on the page
    {.key = KEY_RIGHT, .handle = column_right},        // a column over, wrapping
    {.key = KEY_LEFT, .handle = column_left},          // a column back, wrapping
    {.key = KEY_HELP, .handle = show_selection_help},  // the key summary
    {.key = KEY_ROLL_UP, .handle = page_forward},      // the next page
    {.key = KEY_ROLL_DOWN, .handle = page_back},       // the page before
    {.key = KEY_SLASH, .handle = search_logs},         // -3: search every log listed
};

ChooseAfter act_on_key(FileChooser& c) {
  for (const ChooserKey& k : CHOOSER_KEYS)
    if (c.key == k.key) return k.handle(c);
  if (scan_code(c.key) == SCAN_A) {  // A: what was last said, again
    speech_repeat();
    return ChooseAfter::MOVE;
  }
  if (scan_code(c.key) == SCAN_I) {  // I: where the bar is, and what is listed
    const int index = c.first + c.cursor;
    std::string place = spoken_title_position(static_cast<uint64_t>(index) + 1, c.list->size());
    if (!c.where.empty()) place += " " + c.where;
    speak(place.c_str(), SPEECH_LEVEL_TEXT);
    return ChooseAfter::MOVE;
  }
  if (c.key != KEY_F2) speak_unused_key(c.key);  // f2 has switched speech on the way
  return ChooseAfter::MOVE;
}

}  // namespace

bool pattern_matches(const std::string& pattern, const std::string& name) {
  if (glob_matches(pattern.c_str(), name.c_str())) return true;
  // DOS meaning: "X.*" also names X without any extension.
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
      name.find('.') == std::string::npos)
    return glob_matches(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
  return false;
}

int list_directory(std::vector<FileEntry>& list, const std::string& pattern, int attributes,
                   int maximum) {
  list.clear();
  size_t slash = pattern.rfind('/');
  std::string dir = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
  std::string name_pattern = slash == std::string::npos ? pattern : pattern.substr(slash + 1);

  std::unique_ptr<DIR, DirCloser> d(opendir(dir.empty() ? "." : dir.c_str()));
  if (!d) return 0;
  std::vector<std::string> names;
  while (dirent* e = readdir(d.get())) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (name[0] == '.' && !(attributes & FILE_ATTR_HIDDEN)) continue;
    if (!pattern_matches(name_pattern, name) &&
        !(is_gzip_name(name) &&
          pattern_matches(name_pattern, std::string(name_without_gzip(name)))))
      continue;
    struct stat st;
    if (stat((dir + name).c_str(), &st) != 0) continue;
    bool wanted =
        S_ISREG(st.st_mode) || (S_ISDIR(st.st_mode) && (attributes & FILE_ATTR_DIRECTORY));
    if (wanted) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  if (static_cast<int>(names.size()) > maximum)
    names.resize(static_cast<size_t>(maximum > 0 ? maximum : 0));
  for (std::string& n : names) {
    std::string shown = format_dir_entry(n);
    list.push_back({std::move(n), std::move(shown)});
  }
  return static_cast<int>(list.size());
}

std::string format_dir_entry(const std::string& name) {
  std::string sjis = shown_name_sjis(name);
  if ((!sjis.empty() && sjis[0] == '.') || !fits_8_3(sjis)) return sjis;
  std::string field(FILE_ENTRY_WIDTH, ' ');
  size_t at = 0;
  for (size_t i = 0; i < sjis.size() && at < field.size(); ++i) {
    if (sjis[i] == '.') at = 8;
    field[at++] = sjis[i];
  }
  return field;
}

FileLayout file_layout(const std::vector<FileEntry>& list) {
  const int rows = std::max(rows_per_column(), 1);
  for (const LayoutChoice& choice : LAYOUTS) {
    if (choice.columns > 1 && layout_fits(list, choice, rows))
      return FileLayout{
          .columns = choice.columns, .stride = choice.stride, .lines = 1, .per_column = rows};
  }
  // One column, each entry in as many rows as the longest name needs.
  size_t longest = 1;
  for (const FileEntry& e : list) longest = std::max(longest, e.shown.size());
  const int lines = static_cast<int>(
      std::min<size_t>((longest + FILE_ROW_WIDTH - 1) / FILE_ROW_WIDTH, static_cast<size_t>(rows)));
  return FileLayout{
      .columns = 1, .stride = FILE_ROW_WIDTH, .lines = lines, .per_column = rows / lines};
}

int show_file_page(const std::vector<FileEntry>& list, const FileLayout& layout, int first,
                   int page, int pages) {
  const int L = g_screenLines;
  // The counter ends at column 78; past 999 pages it reaches further left.
  char counter[32];
  const int length = std::snprintf(counter, sizeof counter, "%3d/%3d", page, pages);
  const int at = std::min(PAGE_NUMBER_COLUMN, LAST_LIST_COLUMN - length);
  set_text_colour(g_infoColour % 10, g_infoColour / 10);
  put_text_at(at - (PAGE_NUMBER_COLUMN - PAGE_LABEL_COLUMN), HEADER_ROW, "Page:");
  set_text_colour(g_infoDataColour % 10, g_infoDataColour / 10);
  put_text_at(at, HEADER_ROW, counter);

  clear_area(2, FIRST_LIST_ROW, 79, L - 2);
  set_text_colour(7, 0);
  const int count = static_cast<int>(list.size());
  int k = 0;
  for (; k < layout.columns * layout.per_column && first + k < count; ++k) {
    const std::vector<std::string> lines =
        entry_lines(layout, list[static_cast<size_t>(first + k)], k);
    for (size_t i = 0; i < lines.size(); ++i)
      put_text_at(entry_column(layout, k), entry_row(layout, k) + static_cast<int>(i),
                  lines[i].c_str());
  }
  return k - 1;
}

// With TNL_SPEAK_LIST the entry under the highlight is spoken whenever it changes (its
// whole name), each cutting the one before.
void speak_current_entry(FileChooser& c) {
  const int index = c.first + c.cursor;
  if (g_speakList == 0 || index == c.spoken) return;
  c.spoken = index;
  speak(shown_name_sjis((*c.list)[static_cast<size_t>(index)].name).c_str(), SPEECH_LEVEL_TEXT);
}

int choose_file(const std::vector<FileEntry>& list, const std::string& where) {
  if (list.empty() || rows_per_column() < 1) return -1;
  FileChooser c = open_chooser(list);
  c.where = where;
  for (;;) {
    toggle_entry(c.layout, list, c.first, c.cursor);  // the highlight on the current entry
    speak_current_entry(c);
    if (g_typeAhead == 0) flush_key_buffer();  // TNL_TYPEAHEAD keeps the keys typed ahead
    c.key = read_key(0, KEY_CONTEXT_FILE_SELECT);
    c.old = c.cursor;
    const ChooseAfter after = act_on_key(c);
    if (after == ChooseAfter::DONE) return c.result;
    if (after == ChooseAfter::MOVE)
      toggle_entry(c.layout, list, c.first, c.old);  // off at the old place
  }
}

// Every log the window lists, each with the kind of the first group that lists it (its
// kind when neither a kind option nor its name decides one, as when it is chosen there).
std::vector<FolderLog> listed_logs(const std::string& directory) {
  std::vector<FolderLog> logs;
  std::set<std::string> known;
  std::vector<FileEntry> list;
  for (size_t g = 0; g < PATTERN_GROUPS.size(); ++g) {
    for (const char* pattern : PATTERN_GROUPS[g]) {
      list_directory(list, directory + pattern, FILE_SELECT_ATTRIBUTES, INT_MAX);
      for (const FileEntry& e : list) {
        const std::string path = directory + e.name;
        // A directory matching a pattern is listed, but holds no log.
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && known.insert(path).second)
          logs.push_back(FolderLog{.path = path, .group = static_cast<int>(g) + 1});
      }
    }
  }
  return logs;
}

int select_file(std::string& name, const std::string& directory, int* group) {
  LogSearch search;
  uint32_t message = 0;
  return select_file(name, directory, group, search, &message, LogOpenRequest{});
}

namespace {

// The kinds of log as the help window names them, as they are said.
std::string spoken_kind(int kind) {
  switch (kind) {
    case LOG_KZ: return SJ("KZ形式");
    case LOG_NIFTY: return SJ("NIFTY会議室ログ");
    case LOG_ABCNET: return SJ("ABC-NETボードログ");
    case LOG_AWATALK: return SJ("阿波と～くログ");
    case LOG_LYRIC: return SJ("歌詞データ");
    default: return "";
  }
}

// What a list of the window is, said when TAB brings it and by I: the kind and the
// pattern ("NIFTY会議室ログ *.nif").
std::string spoken_pattern(int kind, const char* pattern) {
  return spoken_kind(kind) + " " + utf8_to_sjis(pattern);
}

}  // namespace

int select_file(std::string& name, const std::string& directory, int* group, LogSearch& search,
                uint32_t* message, const LogOpenRequest& how) {
  *message = NO_MESSAGE;
  int& kind = *group;  // the pattern group shown
  if (kind < 1 || kind > KIND_COUNT) kind = 1;
  int index = 0;
  bool shown = false;
  // Patterns tried in a row without a match; a whole round of them ends the search even
  // after a list was shown (the files may have gone meanwhile).
  int misses = 0;
  bool stepped = false;  // TAB has asked for the next list
  int total_patterns = 0;
  for (const auto& patterns : PATTERN_GROUPS) total_patterns += static_cast<int>(patterns.size());

  std::vector<FileEntry> list;
  for (;;) {
    while (index >= static_cast<int>(PATTERN_GROUPS[static_cast<size_t>(kind - 1)].size())) {
      index = 0;
      if (++kind > KIND_COUNT) {
        if (!shown) return -1;
        kind = 1;
      }
    }
    if (misses >= total_patterns) return -1;
    const std::string path =
        directory + PATTERN_GROUPS[static_cast<size_t>(kind - 1)][static_cast<size_t>(index)];
    if (list_directory(list, path, FILE_SELECT_ATTRIBUTES, INT_MAX) == 0) {
      ++index;
      ++misses;
      continue;
    }
    misses = 0;
    const std::string where = spoken_pattern(
        kind, PATTERN_GROUPS[static_cast<size_t>(kind - 1)][static_cast<size_t>(index)]);
    // The list TAB brought is named first; the entry the window says then follows.
    if (stepped)
      speak_result((where + " " + std::to_string(list.size()) + SJ("件")).c_str(),
                   SPEECH_LEVEL_TEXT);
    shown = true;
    stepped = false;
    show_header(path);
    int chosen = choose_file(list, where);
    if (chosen == -2) return -1;
    if (chosen == -1) {
      ++index;
      stepped = true;
      continue;
    }
    if (chosen == CHOSE_SEARCH) {
      const std::vector<FolderLog> logs = listed_logs(directory);
      FolderHit hit;
      if (run_folder_search(logs, how, search, &hit)) {
        name = hit.name;
        kind = logs[hit.log].group;
        *message = hit.message;
        return 0;
      }
      continue;  // back to the same list
    }
    name = directory + list[static_cast<size_t>(chosen)].name;
    return chosen;
  }
}

int select_archive_member(const std::vector<ArchiveMember>& members, const std::string& archive) {
  std::vector<FileEntry> list;
  list.reserve(members.size());
  for (const ArchiveMember& m : members) {
    std::string shown = shown_member_name(m);
    list.push_back(FileEntry{.name = shown, .shown = format_dir_entry(shown)});
  }
  show_header(archive);
  for (;;) {
    const int chosen = choose_file(list);
    if (chosen >= 0) return chosen;
    if (chosen == -2 || list.empty()) return -1;
  }
}
