#include "screens/folder_search.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "console/keyboard.h"
#include "console/text_screen.h"
#include "logindex/message_access.h"
#include "logindex/message_search.h"
#include "logindex/title_index.h"
#include "logindex/whole_log_search.h"
#include "logopen/log_open.h"
#include "logopen/log_state.h"
#include "screenkit/key_panel.h"
#include "screenkit/result_row.h"
#include "screenkit/screen_frame.h"
#include "screenkit/search_prompt.h"
#include "screenkit/title_form.h"
#include "screens/search_in_log.h"
#include "screens/title_list.h"
#include "settings/display_mode.h"
#include "settings/settings.h"
#include "speech/speech.h"
#include "text/file_name.h"
#include "text/member_name.h"
#include "text/ordered_jobs.h"
#include "text/sjis.h"

namespace {

constexpr int HEADER_ROW = 3;
constexpr int FIRST_ROW = 5;
constexpr int NAME_COLUMN = 3;
constexpr int NAME_WIDTH = 16;
// With these values titles start at column 20 and have 60 columns, up to and including column 79.
constexpr int TITLE_COLUMN = NAME_COLUMN + NAME_WIDTH + 1;
constexpr int LAST_COLUMN = 79;

// How often a scan looks for ESC: every this many line reads.
constexpr uint32_t STOP_STRIDE = 4096;
// Raw matches of a log found beyond this many are left to the search itself.
constexpr size_t RAW_MATCHES_AHEAD = 4096;

// Binds a log's index to the caller's two-argument callback, since the scan's hook passes on only
// a context pointer. It has to outlive the scan that holds its address.
struct StopCheck {
  bool (*stop)(void*, size_t);
  void* context;
  size_t log;
};

bool scan_stopped(void* context) {
  auto* c = static_cast<StopCheck*>(context);
  return c->stop && c->stop(c->context, c->log);
}

// The name part of a path.
std::string base_name(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The limit is in columns while substr needs bytes; sjis_prefix_length turns one into the other.
std::string cut(const std::string& sjis, size_t columns) {
  return sjis.substr(0, sjis_prefix_length(sjis, columns));
}

// --- Searching the logs ---

// What the open of a listed log `name` came to: true when it opened, to be searched.
// An archive of several logs has, when `members` allows, each of its logs handed to
// member(ARCHIVE:MEMBER) while go_on() holds (a member is one log: one that is an
// archive of several counts as bad); a log that cannot be opened counts in `bad`, and an
// open stopped through the hooks sets `abandoned`.
template <typename GoOn, typename Member>
bool log_to_search(LogOpen opened, const std::string& name, const LogOpenNote& note, bool members,
                   size_t& bad, bool& abandoned, const GoOn& go_on, const Member& member) {
  switch (opened) {
    case LogOpen::OPENED: return true;
    case LogOpen::ABANDONED: abandoned = true; return false;
    case LogOpen::CHOOSE_MEMBER:
      if (!members) {
        ++bad;
        return false;
      }
      for (const ArchiveMember& m : note.input.members) {
        if (!go_on()) return false;
        member(member_log_name(name, member_reference(m)));
      }
      return false;
    default: ++bad; return false;
  }
}

// The search of the logs, log after log: what they are opened by, what is found.
struct FolderReading {
  const LogOpenRequest* how = nullptr;
  const SearchText* text = nullptr;
  StopCheck check{};
  int group = LOG_NONE;  // of the listed log being read
  bool abandoned = false;
  size_t bad = 0;
  std::vector<FolderHit> hits;

  bool stopped() {
    abandoned = abandoned || scan_stopped(&check);
    return abandoned;
  }
  bool go_on() const { return !abandoned && hits.size() <= FOLDER_HITS_MAX; }
};

bool copy_stopped(void* context) { return static_cast<FolderReading*>(context)->stopped(); }

// The messages of the open stream, indexed by `rules`, that hold the text, added to the
// hits under `name`. False when the search was stopped.
bool search_indexed_log(FolderReading& r, const std::string& name, const LogRules& rules,
                        RawMatches ahead) {
  MessageSearch m(rules, *r.text, false, 0, g_titleCount);
  m.use_raw_matches(std::move(ahead));
  uint32_t i = 0;
  uint64_t line = 0;
  char title[256];
  while (r.go_on() && m.next(&i, &line)) {
    title[0] = '\0';
    fetch_title_text(rules, i, title, screen_title_form());
    r.hits.push_back(FolderHit{.log = r.check.log, .name = name, .message = i, .title = title});
    if (r.stopped()) return false;
  }
  if (m.failed()) ++r.bad;
  return true;
}

// Opens the log `name` as the viewer would (each log of an archive of several, when
// `members` allows, as ARCHIVE:MEMBER), makes its index and searches it.
void search_named_log(FolderReading& r, const std::string& name, bool members) {
  LogOpenRequest how = *r.how;
  how.fallback_kind = r.group;
  how.hooks = InputCopyHooks{.abandon = copy_stopped, .progress = nullptr, .context = &r};
  LogOpenNote note;
  const LogOpen opened = open_log(name, how, g_logFile, &note);
  if (!log_to_search(
          opened, name, note, members, r.bad, r.abandoned, [&r] { return r.go_on(); },
          [&r](const std::string& member) { search_named_log(r, member, false); }))
    return;
  TitleScanHooks hooks;
  hooks.abandon = scan_stopped;
  hooks.abandon_stride = STOP_STRIDE;
  hooks.context = &r.check;
  // The text's raw matches are found in the same read of the log as its titles.
  RawMatches ahead;
  hooks.search = r.text;
  hooks.raw_matches = &ahead;
  hooks.raw_max = RAW_MATCHES_AHEAD;
  const int scanned = scan_title_index(note.rules, hooks);
  if (scanned == TITLE_SCAN_ABANDONED) {
    r.abandoned = true;
    return;
  }
  if (scanned != TITLE_SCAN_DONE) return;  // no titles: nothing to find
  if (!search_indexed_log(r, note.opened_name, note.rules, std::move(ahead))) r.abandoned = true;
}

// --- Searching the logs side by side ---

// How long the caller waits for the log it takes next before it asks `stop` again.
constexpr auto STOP_LOOK = std::chrono::milliseconds(50);

// What the search of one listed log on a thread of the pool found; the caller's once
// done.
struct FolderJob {
  bool here = false;  // to be searched on the caller's thread in its turn
  bool abandoned = false;
  bool too_many = false;  // a log of it held too many raw matches: it is searched here
  size_t bad = 0;
  std::vector<FolderHit> hits;  // at most FOLDER_HITS_MAX + 1
};

// The search side by side: what every job reads.
struct FolderSide {
  const std::vector<FolderLog>& logs;
  const LogOpenRequest& how;
  const SearchText& text;
  int title_form = TITLE_FULL_FORM;  // the screens' (settings are read on the caller's thread)
  uint64_t large = 0;                // a regular file of this many bytes or more is searched here
  std::atomic<bool> abandon{false};
  std::vector<FolderJob> jobs;
};

// The messages of the open `log` that hold the text, added to job's hits under `name`.
void search_side_log(FolderSide& side, size_t k, TextStream& log, const LogOpenNote& note) {
  FolderJob& job = side.jobs[k];
  std::vector<MessagePlace> places;
  const WholeLogEnd end = search_whole_log(
      log, note.rules, side.text,
      WholeLogSearch{
          .first_line_only = true, .abandon = &side.abandon, .abandon_stride = STOP_STRIDE},
      [&](const MessagePlace& place, const LineMatch&) {
        places.push_back(place);
        return job.hits.size() + places.size() <= FOLDER_HITS_MAX;
      });
  // The titles are read once the log's sweep is over, through the stream it moved.
  char buf[LINE_READ_SIZE];
  for (const MessagePlace& place : places) {
    char title[256];
    title[0] = '\0';
    read_title_text(log, buf, note.rules, place, title, side.title_form);
    job.hits.push_back(
        FolderHit{.log = k, .name = note.opened_name, .message = place.index, .title = title});
  }
  if (end == WholeLogEnd::ABANDONED) job.abandoned = true;
  // More raw matches at a time than are held: the listed log is searched again in its
  // turn, through its index.
  if (end == WholeLogEnd::TOO_MANY_MATCHES) job.too_many = true;
}

// Opens the log `name` as the viewer would (each log of an archive of several, when
// `members` allows, as ARCHIVE:MEMBER) and searches it, for job k.
void search_side_named(FolderSide& side, size_t k, const std::string& name, bool members) {
  FolderJob& job = side.jobs[k];
  LogOpenRequest how = side.how;
  how.fallback_kind = side.logs[k].group;
  how.hooks = copy_hooks_stopped_by(side.abandon);
  LogOpenNote note;
  TextStream log;
  const LogOpen opened = open_log(name, how, log, &note);
  if (!log_to_search(
          opened, name, note, members, job.bad, job.abandoned,
          [&job] { return !job.abandoned && !job.too_many && job.hits.size() <= FOLDER_HITS_MAX; },
          [&](const std::string& member) { search_side_named(side, k, member, false); }))
    return;
  search_side_log(side, k, log, note);
}

// Job k: the listed log k, unless it is to be searched here.
void search_side(FolderSide& side, size_t k) {
  if (searched_through_index(side.logs[k].path, side.large)) {
    side.jobs[k].here = true;
    return;
  }
  search_side_named(side, k, side.logs[k].path, true);
  if (side.jobs[k].too_many) {
    side.jobs[k] = FolderJob{};
    side.jobs[k].here = true;
  }
}

// Takes job k into what was found: false when the search is over (abandoned, or the
// list is full).
bool take_job(FolderReading& r, FolderJob& job) {
  for (FolderHit& hit : job.hits) {
    if (!r.go_on()) break;
    r.hits.push_back(std::move(hit));
  }
  r.bad += job.bad;
  r.abandoned = r.abandoned || job.abandoned;
  job = FolderJob{};
  return r.go_on();
}

// Waits for job k, asking `stop` again every STOP_LOOK; once it says stop, the jobs
// running end early and none starts. False when job k never ran.
bool wait_for_job(FolderReading& r, FolderSide& side, OrderedJobs& jobs, size_t k) {
  for (;;) {
    switch (jobs.wait(k, STOP_LOOK)) {
      case OrderedJobs::Wait::DONE: return true;
      case OrderedJobs::Wait::SKIPPED: return false;
      case OrderedJobs::Wait::WAITING: break;
    }
    if (!r.abandoned && r.stopped()) {
      side.abandon.store(true, std::memory_order_relaxed);
      jobs.stop();
    }
  }
}

// --- Reading the logs, with progress and ESC ---

struct Progress {
  const std::vector<FolderLog>* logs;
  bool stopped = false;
};

// Between reads: the count on the result row, and ESC stops.
bool show_progress(void* context, size_t log) {
  auto* p = static_cast<Progress*>(context);
  // Once ESC is seen the answer stays true, so a loop that asks again after leaving its inner loop
  // still ends.
  if (p->stopped) return true;
  std::string text = SJ("検索中 ") + std::to_string(log + 1) + "/" +
                     std::to_string(p->logs->size()) + " " +
                     shown_name_sjis(base_name((*p->logs)[log].path));
  // This runs many times per log, so an unchanged text is not drawn again.
  if (shown_result() != text) show_result(text, ResultVoice::SILENT);
  // Empties the key queue: keys other than ESC pressed during the scan are dropped and do not
  // reach the list later.
  for (KeyCode key; (key = poll_key()) != 0;)
    if (key == KEY_ESC) p->stopped = true;
  return p->stopped;
}

// --- The list of matches ---

struct HitList {
  const std::vector<FolderLog>* logs = nullptr;
  const std::vector<FolderHit>* hits = nullptr;
  size_t top = 0;
  size_t cursor = 0;
  KeyCode key = 0;
  std::string note;  // what the result row says of the search, heard before the first entry
};

// Entries fill rows 5 to g_screenLines - 2: 19 on a 25-line screen, 14 on a 20-line one.
int rows_per_page() { return g_screenLines - 6; }

// The name of the log of hit k within the folder: the listed name, with ":MEMBER" after
// it for a log of an archive.
std::string hit_name(const HitList& l, size_t k) {
  const FolderHit& hit = (*l.hits)[k];
  const std::string& listed = (*l.logs)[hit.log].path;
  return shown_name_sjis(base_name(listed) +
                         hit.name.substr(std::min(listed.size(), hit.name.size())));
}

void draw_hit_header(const HitList& l) {
  clear_area(2, HEADER_ROW, 79, HEADER_ROW);
  set_text_colour(g_infoColour % 10, g_infoColour / 10);
  const std::string text = SJ("検索結果: ") + std::to_string(l.hits->size()) + SJ("件");
  put_text_at(3, HEADER_ROW, text.c_str());
}

void draw_hit_page(const HitList& l) {
  clear_area(2, FIRST_ROW, LAST_COLUMN, g_screenLines - 2);
  set_text_colour(7, 0);
  for (int r = 0; r < rows_per_page() && l.top + static_cast<size_t>(r) < l.hits->size(); ++r) {
    const size_t k = l.top + static_cast<size_t>(r);
    put_text_at(NAME_COLUMN, FIRST_ROW + r, cut(hit_name(l, k), NAME_WIDTH).c_str());
    put_text_at(
        TITLE_COLUMN, FIRST_ROW + r,
        cut((*l.hits)[k].title, static_cast<size_t>(LAST_COLUMN - TITLE_COLUMN + 1)).c_str());
  }
}

void toggle_bar(const HitList& l) {
  const int row = FIRST_ROW + static_cast<int>(l.cursor - l.top);
  // A second toggle at the same place restores the row, so choose_hit calls this before and after
  // each key, while cursor and top are still the same.
  toggle_highlight(NAME_COLUMN - 1, row, LAST_COLUMN - NAME_COLUMN + 2, HIGHLIGHT_REVERSE);
}

// The entry under the bar: where it is among the matches, the file, the title; after
// what was spoken (the note) when `follow`.
void speak_hit(const HitList& l, bool follow) {
  const std::string where =
      std::to_string(l.hits->size()) + SJ("件中") + std::to_string(l.cursor + 1) + SJ("件目");
  if (follow)
    speak_after(where.c_str(), SPEECH_LEVEL_TEXT);
  else
    speak(where.c_str(), SPEECH_LEVEL_TEXT);
  speak_after(hit_name(l, l.cursor).c_str(), SPEECH_LEVEL_TEXT);
  speak_after((*l.hits)[l.cursor].title.c_str(), SPEECH_LEVEL_TEXT);
}

// Moves the bar by `d` entries, paging when it leaves the page; at either end the beep.
void move_bar(HitList& l, long d) {
  // Needs at least one hit, or last would be -1. Signed arithmetic lets a move go below zero
  // before it is clamped.
  const long last = static_cast<long>(l.hits->size()) - 1;
  long to = static_cast<long>(l.cursor) + d;
  // Beeps only when the bar is already at that end. A longer jump is clamped instead: with 40
  // hits, 19 down from entry 30 lands on 39.
  if ((d < 0 && l.cursor == 0) || (d > 0 && static_cast<long>(l.cursor) == last)) {
    beep();
    return;
  }
  to = to < 0 ? 0 : to > last ? last : to;
  l.cursor = static_cast<size_t>(to);
  const size_t rows = static_cast<size_t>(rows_per_page());
  if (l.cursor < l.top || l.cursor >= l.top + rows) {
    // A single step scrolls just enough: with 19 rows and top 0, moving to entry 19 makes top 1. A
    // longer move that leaves the page puts the entry on the first row.
    l.top = l.cursor < l.top ? l.cursor : l.cursor - rows + 1;
    if (d > 1 || d < -1) l.top = l.cursor;
    draw_hit_page(l);
  }
}

// The key loop of the list: the index of the match chosen, or -1 for ESC.
long choose_hit(HitList& l) {
  draw_hit_header(l);
  draw_hit_page(l);
  // The note is heard first, once: that the search was stopped, that the list was cut
  // short, that logs could not be read.
  if (!l.note.empty()) speak(l.note.c_str(), SPEECH_LEVEL_TEXT);
  for (bool first = true;; first = false) {
    toggle_bar(l);
    speak_hit(l, first && !l.note.empty());
    l.key = read_key(0, KEY_CONTEXT_FILE_SELECT);
    toggle_bar(l);
    const long page = rows_per_page();
    switch (l.key) {
      case KEY_ESC: return -1;
      case KEY_RETURN: return static_cast<long>(l.cursor);
      case KEY_UP: move_bar(l, -1); break;
      case KEY_DOWN: move_bar(l, +1); break;
      case KEY_ROLL_UP:
      case KEY_RIGHT: move_bar(l, page); break;
      case KEY_ROLL_DOWN:
      case KEY_LEFT: move_bar(l, -page); break;
      default: break;
    }
  }
}

}  // namespace

std::vector<FolderHit> search_folder_logs(const std::vector<FolderLog>& logs,
                                          const LogOpenRequest& how, const SearchText& text,
                                          bool (*stop)(void*, size_t), void* context,
                                          size_t* failed) {
  FolderReading r;
  r.how = &how;
  r.text = &text;
  const ScanSplit split = machine_scan_split();
  FolderSide side{.logs = logs,
                  .how = how,
                  .text = text,
                  .title_form = screen_title_form(),
                  .large = split.min_log_size,
                  .jobs = std::vector<FolderJob>(logs.size())};
  const unsigned threads = split.search_threads > 0 ? split.search_threads : split.threads;
  OrderedJobs jobs(logs.size(), threads, 2 * size_t{threads},
                   [&side](size_t k) { search_side(side, k); });
  for (size_t n = 0; n < logs.size() && r.go_on(); ++n) {
    r.check = StopCheck{.stop = stop, .context = context, .log = n};
    if (r.stopped()) break;
    if (!wait_for_job(r, side, jobs, n)) break;
    if (!side.jobs[n].here) {
      if (!take_job(r, side.jobs[n])) break;
      continue;
    }
    if (r.abandoned) break;
    r.group = logs[n].group;
    search_named_log(r, logs[n].path, true);
  }
  // No job starts from here on, and those running end early.
  side.abandon.store(true, std::memory_order_relaxed);
  jobs.stop();
  g_logFile.close();
  g_titleCount = 0;
  if (failed) *failed = r.bad;
  return std::move(r.hits);
}

bool run_folder_search(const std::vector<FolderLog>& logs, const LogOpenRequest& how,
                       LogSearch& search, FolderHit* chosen) {
  SearchText text;
  if (ask_search_text(search.texts, SJ("全ログ検索:"), &text) != PromptEnd::SEARCH) return false;
  search.text = text;
  search.has_text = true;
  search.end_reached = 0;
  Progress progress{.logs = &logs};
  size_t failed = 0;
  speak(SJ("検索中").c_str(), SPEECH_LEVEL_TEXT);
  std::vector<FolderHit> hits =
      search_folder_logs(logs, how, search.text, show_progress, &progress, &failed);
  take_result_off();
  const bool cut_short = hits.size() > FOLDER_HITS_MAX;
  if (cut_short) hits.resize(FOLDER_HITS_MAX);
  if (hits.empty()) {
    beep();
    show_result(progress.stopped ? SJ("検索中止: 見つかりません") : SJ("見つかりません"));
    return false;
  }
  HitList l;
  if (progress.stopped)
    l.note = SJ("検索中止");
  else if (cut_short)
    l.note = std::to_string(FOLDER_HITS_MAX) + SJ("件まで表示");
  else if (failed > 0)
    l.note = SJ("読めないログ ") + std::to_string(failed);
  if (!l.note.empty()) show_result(l.note, ResultVoice::SILENT);
  l.logs = &logs;
  l.hits = &hits;
  const long picked = choose_hit(l);
  if (picked < 0) return false;
  *chosen = hits[static_cast<size_t>(picked)];
  return true;
}
