#include "screens/title_list.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/text_screen.h"
#include "logindex/message_access.h"
#include "logindex/message_search.h"
#include "logindex/message_threads.h"
#include "logindex/read_marks.h"
#include "logindex/thread_order.h"
#include "logindex/title_index.h"
#include "logopen/log_state.h"
#include "screenkit/auto_reading.h"
#include "screenkit/help_window.h"
#include "screenkit/key_panel.h"
#include "screenkit/result_row.h"
#include "screenkit/screen_frame.h"
#include "screenkit/search_prompt.h"
#include "screenkit/spoken_words.h"
#include "screenkit/title_form.h"
#include "screenkit/unused_key.h"
#include "screens/command_request.h"
#include "screens/reading_screen.h"
#include "screens/result_texts.h"
#include "screens/search_in_log.h"
#include "settings/display_mode.h"
#include "settings/settings.h"
#include "speech/speech.h"
#include "text/sjis.h"

namespace {

constexpr int FIRST_ROW = 5;
constexpr uint32_t NOT_SPOKEN = UINT32_MAX;

bool wide_kind() { return g_kind == LOG_NIFTY || g_kind == LOG_LYRIC; }
int first_column() { return wide_kind() ? 1 : 2; }
int last_column() { return wide_kind() ? 80 : 79; }
int bar_width() { return wide_kind() ? 80 : 78; }
int last_cleared_row() { return wide_kind() ? g_screenLines - 1 : g_screenLines - 2; }

// The list's state: places in the list (title indexes, or in a limited list the places of
// the titles it shows), and what the reading screen is handed.
struct TitleList {
  LogSearch* search = nullptr;   // the search / N L go on with, the limited list with it
  uint32_t top = 0;              // place on the first row
  uint32_t cursor = 0;           // the current place, under the bar
  uint32_t next = 0;             // the place after the last one drawn
  int row = FIRST_ROW;           // row of the bar
  int previous_row = FIRST_ROW;  // row on which the bar was last put
  int speak_flag = 1;            // 0 opens the next message silently
  KeyCode key = 0;               // the key being handled
  KeyCode leave_key = KEY_ESC;   // what the list ends with
  uint32_t spoken = NOT_SPOKEN;  // the title spoken last under the bar (TNL_SPEAK_LIST)
  bool threaded = false;         // the list in thread order (T), the limited list's too
  ThreadOrder threads;           // that order, while it is shown
};

// What is left to do after a key has been handled.
enum class ListAfter {
  MOVE_BAR,  // the page stays: the bar moves to the current title
  REDRAWN,   // the page has been drawn anew with the bar's row
  LEAVE,     // end the list with leave_key
};

// The places of the list: every title, or those of the limited list, in file order or
// in thread order.
uint32_t list_count(const TitleList& s) {
  if (s.threaded) return static_cast<uint32_t>(s.threads.titles.size());
  return s.search->limited ? static_cast<uint32_t>(s.search->shown.size()) : g_titleCount;
}
uint32_t title_at(const TitleList& s, uint32_t place) {
  if (s.threaded) return s.threads.titles[place];
  return s.search->limited ? s.search->shown[place] : place;
}
// The place of title i, or of the first shown title after it (the last when none is).
uint32_t place_of(const TitleList& s, uint32_t i) {
  if (s.threaded) {
    for (uint32_t t = i; t < s.threads.place.size(); ++t)
      if (s.threads.place[t] != NOT_LISTED) return s.threads.place[t];
    return list_count(s) == 0 ? 0 : list_count(s) - 1;
  }
  if (!s.search->limited) return i;
  const auto& shown = s.search->shown;
  const auto at = std::lower_bound(shown.begin(), shown.end(), i);
  if (at == shown.end()) return shown.empty() ? 0 : static_cast<uint32_t>(shown.size() - 1);
  return static_cast<uint32_t>(at - shown.begin());
}

// The columns a reply is indented by in thread order: two a level, up to ten levels (a
// deeper reply stands at the tenth; its depth is said).
int thread_indent(uint32_t depth) { return 2 * static_cast<int>(std::min<uint32_t>(depth, 10)); }

// How a title's place in its thread is said before it in thread order: "スレッド 12件" for
// the first of a thread, "返信 2段目" for a reply.
std::string spoken_thread_place(const TitleList& s, uint32_t title) {
  if (!s.threaded) return "";
  const uint32_t depth = s.threads.depth[title];
  if (depth == 0) return SJ("スレッド ") + std::to_string(s.threads.size[title]) + SJ("件");
  return SJ("返信 ") + std::to_string(depth) + SJ("段目");
}

// With read marks on, the two columns before a title: "*" for a message not read, then
// "!" for a flagged one.
constexpr int MARK_COLUMNS = 2;
int mark_columns() { return g_readMarks != 0 ? MARK_COLUMNS : 0; }
std::string row_marks(uint32_t title) {
  return std::string(message_read(title) ? " " : "*") + (message_flagged(title) ? "!" : " ");
}

// The title's text as it is said: with read marks on, "未読 " before a message not read.
// Left in g_textBuf (the title alone) and returned.
std::string spoken_title(uint32_t title) {
  fetch_title_text(open_log_rules(), title, g_textBuf, screen_title_form());
  if (g_readMarks == 0 || message_read(title)) return g_textBuf;
  return SJ("未読 ") + g_textBuf;
}

// Draws the titles from place `start` as draw_title_page does; the place after the last.
uint32_t draw_list_page(const TitleList& s, uint32_t start) {
  set_text_colour(7, 0);
  const int x1 = first_column();
  const int x2 = last_column();
  const uint32_t count = list_count(s);
  int row = FIRST_ROW;
  for (uint32_t p = start; p < count; ++p, ++row) {
    fetch_title_text(open_log_rules(), title_at(s, p), g_textBuf, screen_title_form());
    // In thread order a reply stands indented by its depth.
    const int indent =
        mark_columns() + (s.threaded ? thread_indent(s.threads.depth[title_at(s, p)]) : 0);
    // A title longer than the row (a short NIFTY title runs to the end of its line) is cut
    // to it, so it never runs over the frame, the next rows or the panel.
    cut_to_width(g_textBuf, x2 - x1 + 1 - indent);
    clear_area(x1, row, x2, row);
    put_text_at(x1 + indent, row, g_textBuf);
    if (g_readMarks != 0) put_text_at(x1, row, row_marks(title_at(s, p)).c_str());
    if (p == count - 1) {
      if (row <= g_screenLines - 3) clear_area(x1, row + 1, x2, last_cleared_row());
      return count;
    }
    if (row > g_screenLines - 3) return p + 1;
  }
  // An empty limited list: the rows are cleared.
  if (count == 0) clear_area(x1, FIRST_ROW, x2, last_cleared_row());
  return count;
}

void redraw_from(TitleList& s, uint32_t top) {
  s.top = top;
  s.next = draw_list_page(s, s.top);
  s.row = s.previous_row = static_cast<int>(s.cursor - s.top) + FIRST_ROW;
}

bool order_by_threads(TitleList& s);

TitleList open_title_list(LogSearch& search) {
  TitleList s;
  s.search = &search;
  // The marks of a log opened without its own kept marks: every message unread.
  if (g_messageMarks.count != g_titleCount) reset_message_marks(g_titleCount);
  // TNL_THREADS: in thread order from the start, when the threads can be built.
  s.threaded = g_threadOrder != 0 && g_titleCount > 0 && order_by_threads(s);
  const uint32_t saved = g_savedTitle < g_titleCount ? g_savedTitle : 0;
  s.cursor = s.top = place_of(s, saved);
  s.next = draw_list_page(s, s.top);
  return s;
}

void show_bar(const TitleList& s) {
  toggle_highlight(first_column(), s.row, bar_width(), HIGHLIGHT_REVERSE);
}

// The bar moves within the page: off at the old row here, on at the new one when the
// next key is read.
void move_bar_within_page(TitleList& s) {
  s.row = static_cast<int>(s.cursor - s.top) + FIRST_ROW;
  toggle_highlight(first_column(), s.previous_row, bar_width(), HIGHLIGHT_REVERSE);
  s.previous_row = s.row;
}

// "たいとる:" and then the title, as two texts; the title follows its label.
void announce_title(uint32_t i) {
  const std::string title = spoken_title(i);
  speak(SJ("たいとる:").c_str(), SPEECH_LEVEL_TEXT);
  speak_after(title.c_str(), SPEECH_LEVEL_TEXT);
}

// --- Reading messages from the list ---

// An end of the log: the beep, and the result row says which end. While a last line is
// heard to its end the words follow it.
void at_log_end(const std::string& text, ResultVoice voice = ResultVoice::CUT) {
  beep();
  show_result(text, voice);
}

// → or ROLL UP from the reading screen. After the last message the same one opens again,
// silently, and automatic reading ends once its last line has been heard.
void step_to_next_message(TitleList& s) {
  if (s.cursor + 1 < list_count(s)) {
    ++s.cursor;
    announce_title(title_at(s, s.cursor));
  } else {
    const bool reading = g_autoReading != 0;
    let_auto_reading_run_out();
    s.speak_flag = 0;
    at_log_end(log_end_text(), reading ? ResultVoice::FOLLOW : ResultVoice::CUT);
  }
}

// ← or ROLL DOWN from the reading screen; before the first message the same one again.
void step_to_previous_message(TitleList& s) {
  if (s.cursor > 0) {
    --s.cursor;
    announce_title(title_at(s, s.cursor));
  } else {
    s.speak_flag = 0;
    at_log_end(log_start_text());
  }
}

// Back on the list from a message: what was being spoken of it stops, and the page holds
// the current title (spoken again with TNL_SPEAK_LIST).
void close_message_to_list(TitleList& s) {
  set_auto_reading(false);
  speech_silence();
  s.spoken = NOT_SPOKEN;
  draw_body_frame();
  show_file_name();
  uint32_t top = s.top;
  if (s.cursor >= s.next) top = s.cursor;
  if (s.cursor < top) top = s.cursor;
  redraw_from(s, top);
}

// RETURN: the reading screen on the current title, and the steps from message to message
// it asks for, until it is closed back to the list or the user quits or asks for the
// editor.
ListAfter read_messages(TitleList& s) {
  if (list_count(s) == 0) return ListAfter::MOVE_BAR;
  if (vdm_present() && g_vdmStop == 0) set_auto_reading(true);
  for (;;) {
    ReadingVisit visit{
        .message = title_at(s, s.cursor), .speak_flag = s.speak_flag, .search = s.search};
    // The reading screen marks what it shows read, as TNL_READ_WHEN says.
    const KeyCode key = run_reading_screen(visit);
    // A search may have gone on into a later message.
    s.cursor = place_of(s, visit.message);
    s.speak_flag = 1;
    if (key == KEY_RIGHT || key == KEY_ROLL_UP) {
      step_to_next_message(s);
    } else if (key == KEY_LEFT || key == KEY_ROLL_DOWN) {
      step_to_previous_message(s);
    } else if (key == 0 || g_commandRequest == EDITOR_REQUESTED) {
      return ListAfter::LEAVE;  // with ESC
    } else {
      close_message_to_list(s);
      return ListAfter::REDRAWN;
    }
  }
}

// --- The key table ---

ListAfter quit_list(TitleList& s) {
  s.leave_key = KEY_ESC;
  return ListAfter::LEAVE;
}

ListAfter to_file_selection(TitleList& s) {
  s.leave_key = s.key;
  return ListAfter::LEAVE;
}

// I: where the user is, the title counted from 1, in words ("4件中2件目").
ListAfter speak_list_position(TitleList& s) {
  std::string where = spoken_title_position(s.cursor + 1, list_count(s));
  if (g_readMarks != 0) where += SJ(" 未読 ") + std::to_string(unread_count()) + SJ("件");
  speak(where.c_str(), SPEECH_LEVEL_TEXT);
  return ListAfter::MOVE_BAR;
}

// A: what was last said, again.
ListAfter say_again(TitleList&) {
  speech_repeat();
  return ListAfter::MOVE_BAR;
}

// F11: the help window; once it is closed, where the user is and the title under the bar
// are said again.
ListAfter show_list_help(TitleList& s) {
  show_help(KEY_CONTEXT_TITLE_LIST);
  if (list_count(s) == 0) return ListAfter::MOVE_BAR;
  speak(spoken_title_position(s.cursor + 1, list_count(s)).c_str(), SPEECH_LEVEL_TEXT);
  speak_after(spoken_title(title_at(s, s.cursor)).c_str(), SPEECH_LEVEL_TEXT);
  return ListAfter::MOVE_BAR;
}

// The last title of the page becomes the first.
ListAfter page_forward(TitleList& s) {
  if (s.next >= list_count(s)) {
    at_log_end(log_end_text());
    return ListAfter::MOVE_BAR;
  }
  s.cursor = s.next - 1;
  redraw_from(s, s.cursor);
  return ListAfter::REDRAWN;
}

ListAfter page_back(TitleList& s) {
  if (s.cursor == 0) {
    at_log_end(log_start_text());
    return ListAfter::MOVE_BAR;
  }
  const uint32_t step = static_cast<uint32_t>(g_screenLines - 7);
  s.cursor = s.cursor > step ? s.cursor - step : 0;
  redraw_from(s, s.cursor);
  return ListAfter::REDRAWN;
}

// Above the first row the page scrolls by one title.
ListAfter title_up(TitleList& s) {
  if (s.cursor > 0)
    --s.cursor;
  else
    at_log_end(log_start_text());
  if (s.cursor >= s.top) return ListAfter::MOVE_BAR;
  redraw_from(s, s.top - 1);
  return ListAfter::REDRAWN;
}

// Below the last row the page scrolls by one title.
ListAfter title_down(TitleList& s) {
  if (s.cursor + 1 < list_count(s))
    ++s.cursor;
  else
    at_log_end(log_end_text());
  if (s.cursor + 1 <= s.next) return ListAfter::MOVE_BAR;
  redraw_from(s, s.top + 1);
  return ListAfter::REDRAWN;
}

// --- Searching ---

// The count of a limited list on the result row: "12件 (全345件)"; all of them: "全345件".
std::string limit_count_text(uint32_t shown, uint32_t all) {
  if (shown == all) return SJ("全") + std::to_string(all) + SJ("件");
  return std::to_string(shown) + SJ("件 (全") + std::to_string(all) + SJ("件)");
}

// The bar on place p: within the page it only moves, else the page starts there.
ListAfter bring_bar_to(TitleList& s, uint32_t place) {
  s.cursor = place;
  if (s.cursor >= s.top && s.cursor < s.next) return ListAfter::MOVE_BAR;
  redraw_from(s, s.cursor);
  return ListAfter::REDRAWN;
}

// A message found: where it is ("4件中2件目", after the words of a search that went
// round), its title and, when the text is in its body, the line that holds it.
void announce_found(TitleList& s, const std::string& round_words) {
  const uint32_t i = title_at(s, s.cursor);
  bool in_title = false;
  const std::string line = first_line_holding(s.search->text, i, &in_title);
  std::string where = spoken_title_position(s.cursor + 1, list_count(s));
  if (!round_words.empty()) where = round_words + " " + where;
  speak(where.c_str(), SPEECH_LEVEL_TEXT);
  speak_after(spoken_title(i).c_str(), SPEECH_LEVEL_TEXT);
  if (!in_title && !line.empty()) speak_after(line.c_str(), SPEECH_LEVEL_TEXT);
  s.spoken = s.cursor;
}

// The next (direction +1) or previous (-1) message that holds the search text; a search
// that went round says so on the result row.
ListAfter search_on(TitleList& s, int direction) {
  if (list_count(s) == 0) return ListAfter::MOVE_BAR;
  uint32_t found = 0;
  uint64_t line = 0;
  const SearchEnd end = find_message(*s.search, title_at(s, s.cursor), direction, &found, &line);
  if (end != SearchEnd::FOUND) {
    beep();
    show_result(search_end_text(end, direction));
    return ListAfter::MOVE_BAR;
  }
  std::string round_words;
  if (s.search->went_round) {
    round_words = search_wrapped_text(direction);
    show_result(round_words, ResultVoice::SILENT);
  }
  const ListAfter after = bring_bar_to(s, place_of(s, found));
  announce_found(s, round_words);
  return after;
}

// /: a text is asked for and searched for from the current title on.
ListAfter search_from_prompt(TitleList& s) {
  SearchText text;
  if (ask_search_text(s.search->texts, SJ("検索:"), &text) != PromptEnd::SEARCH)
    return ListAfter::MOVE_BAR;
  s.search->text = text;
  s.search->has_text = true;
  s.search->end_reached = 0;
  return search_on(s, +1);
}

// N forward, SHIFT+N back; without a text yet N asks for one as / does.
ListAfter search_again(TitleList& s) {
  if (!s.search->has_text) return search_from_prompt(s);
  return search_on(s, g_shiftDown != 0 ? -1 : +1);
}

// The thread order of what the list holds (every title or the limited list's), the
// threads built on the first call; false when they cannot be (no memory).
bool order_by_threads(TitleList& s) {
  if (!have_message_threads(open_log_rules())) return false;
  s.threads = make_thread_order(g_titleParents, s.search->limited ? &s.search->shown : nullptr);
  return s.threads.place.size() == g_titleCount;
}

// T: thread order or file order; the bar stays on the same message, which is said with
// its place in its thread.
ListAfter switch_thread_order(TitleList& s) {
  const uint32_t current = list_count(s) > 0 ? title_at(s, s.cursor) : 0;
  if (s.threaded) {
    s.threaded = false;
    s.threads = ThreadOrder{};
    show_result(SJ("ファイル順"));
  } else if (order_by_threads(s)) {
    s.threaded = true;
    show_result(SJ("スレッド順"));
  } else {
    beep();
    return ListAfter::MOVE_BAR;
  }
  s.cursor = place_of(s, current);
  s.spoken = NOT_SPOKEN;
  redraw_from(s, s.cursor >= s.top && s.cursor < s.next ? s.top : s.cursor);
  s.row = s.previous_row = static_cast<int>(s.cursor - s.top) + FIRST_ROW;
  return ListAfter::REDRAWN;
}

// The bar on place p, said with the title's place in its thread.
ListAfter go_to_place(TitleList& s, uint32_t place) {
  const ListAfter after = bring_bar_to(s, place);
  const uint32_t i = title_at(s, s.cursor);
  const std::string title = spoken_title(i);
  const std::string where = spoken_thread_place(s, i);
  speak(where.empty() ? title.c_str() : where.c_str(), SPEECH_LEVEL_TEXT);
  if (!where.empty()) speak_after(title.c_str(), SPEECH_LEVEL_TEXT);
  s.spoken = s.cursor;
  return after;
}

// U: to the message the current one answers; the beep when it answers none.
ListAfter to_parent(TitleList& s) {
  if (list_count(s) == 0 || !have_message_threads(open_log_rules())) {
    beep();
    return ListAfter::MOVE_BAR;
  }
  const uint32_t parent = g_titleParents[title_at(s, s.cursor)];
  const uint32_t place = parent == NO_PARENT ? NOT_LISTED : place_of(s, parent);
  if (place == NOT_LISTED || title_at(s, place) != parent) {
    beep();
    return ListAfter::MOVE_BAR;
  }
  return go_to_place(s, place);
}

// J and K: to the first message of the next or the previous thread.
ListAfter to_thread(TitleList& s, int direction) {
  if (list_count(s) == 0 || !have_message_threads(open_log_rules())) {
    beep();
    return ListAfter::MOVE_BAR;
  }
  // In thread order a thread begins at depth 0; in file order, at a message without a
  // parent.
  const auto begins = [&](uint32_t place) {
    const uint32_t i = title_at(s, place);
    return s.threaded ? s.threads.depth[i] == 0 : g_titleParents[i] == NO_PARENT;
  };
  int64_t p = static_cast<int64_t>(s.cursor) + direction;
  while (p >= 0 && p < static_cast<int64_t>(list_count(s)) && !begins(static_cast<uint32_t>(p)))
    p += direction;
  if (p < 0 || p >= static_cast<int64_t>(list_count(s))) {
    at_log_end(direction > 0 ? log_end_text() : log_start_text());
    return ListAfter::MOVE_BAR;
  }
  return go_to_place(s, static_cast<uint32_t>(p));
}
ListAfter next_thread(TitleList& s) { return to_thread(s, +1); }
ListAfter previous_thread(TitleList& s) { return to_thread(s, -1); }

// L: only the titles that hold a text are listed; an empty text lists them all again.
// The count stands on the result row.
ListAfter limit_list(TitleList& s) {
  SearchText text;
  const PromptEnd end = ask_search_text(s.search->texts, SJ("絞込:"), &text);
  if (end == PromptEnd::CANCELLED || end == PromptEnd::REFUSED) return ListAfter::MOVE_BAR;
  const uint32_t current = list_count(s) > 0 ? title_at(s, s.cursor) : 0;
  if (end == PromptEnd::EMPTY) {
    if (!s.search->limited) {
      show_result(limit_count_text(g_titleCount, g_titleCount));
      return ListAfter::MOVE_BAR;
    }
    s.search->limited = false;
    s.search->shown.clear();
    show_result(limit_count_text(g_titleCount, g_titleCount));
  } else {
    std::vector<uint32_t> shown;
    MessageSearch m(open_log_rules(), text, true, 0, g_titleCount);
    uint32_t i = 0;
    uint64_t line = 0;
    while (m.next(&i, &line)) shown.push_back(i);
    if (shown.empty()) {
      beep();
      show_result(search_end_text(m.failed() ? SearchEnd::FAILED : SearchEnd::NOWHERE, +1));
      return ListAfter::MOVE_BAR;
    }
    s.search->text = text;
    s.search->has_text = true;
    s.search->end_reached = 0;
    s.search->shown = std::move(shown);
    s.search->limited = true;
    show_result(limit_count_text(static_cast<uint32_t>(s.search->shown.size()), g_titleCount));
  }
  if (s.threaded) order_by_threads(s);
  s.cursor = place_of(s, current);
  s.spoken = NOT_SPOKEN;
  redraw_from(s, s.cursor);
  return ListAfter::REDRAWN;
}

// --- Read marks and flags ---

// The marks' keys do nothing while read marks are off.
bool marks_off(TitleList& s) {
  if (g_readMarks != 0 && list_count(s) > 0) return false;
  speak_unused_key(s.key);
  return true;
}

// The next place after the bar whose title `wanted` picks, said as U and J say theirs;
// the beep and `none` on the result row when there is none up to the end of the list.
ListAfter to_next_marked(TitleList& s, bool (*wanted)(uint32_t), const std::string& none) {
  for (uint32_t p = s.cursor + 1; p < list_count(s); ++p)
    if (wanted(title_at(s, p))) return go_to_place(s, p);
  beep();
  show_result(none);
  return ListAfter::MOVE_BAR;
}

// SPACE: the next message not read.
ListAfter next_unread(TitleList& s) {
  if (marks_off(s)) return ListAfter::MOVE_BAR;
  return to_next_marked(
      s, [](uint32_t i) { return !message_read(i); }, SJ("次の未読なし"));
}

// G: the next flagged message.
ListAfter next_flagged(TitleList& s) {
  if (marks_off(s)) return ListAfter::MOVE_BAR;
  return to_next_marked(s, message_flagged, SJ("次の印なし"));
}

// The messages of the thread that holds title i: its first message and every message
// whose parents lead up to it. Their count; each one is handed to `mark`.
template <typename Mark>
uint32_t mark_thread(uint32_t i, Mark mark) {
  uint32_t root = i;
  while (g_titleParents[root] != NO_PARENT) root = g_titleParents[root];
  // A parent lies before its message, so one pass from the first message finds them all.
  std::vector<bool> in_thread(g_titleCount - root, false);
  uint32_t count = 0;
  for (uint32_t t = root; t < g_titleCount; ++t) {
    const uint32_t parent = g_titleParents[t];
    if (t != root && (parent == NO_PARENT || parent < root || !in_thread[parent - root])) continue;
    in_thread[t - root] = true;
    mark(t);
    ++count;
  }
  return count;
}

// M: the message under the bar read or not read, the other way round; SHIFT+M its whole
// thread the way the message under the bar goes.
ListAfter switch_read_mark(TitleList& s) {
  if (marks_off(s)) return ListAfter::MOVE_BAR;
  const uint32_t i = title_at(s, s.cursor);
  const bool read = !message_read(i);
  const std::string word = read ? SJ("既読") : SJ("未読");
  if (g_shiftDown == 0) {
    set_message_read(i, read);
    show_result(word);
  } else if (have_message_threads(open_log_rules())) {
    const uint32_t count = mark_thread(i, [read](uint32_t t) { set_message_read(t, read); });
    show_result(SJ("スレッド ") + std::to_string(count) + SJ("件 ") + word);
  } else {
    beep();
    return ListAfter::MOVE_BAR;
  }
  redraw_from(s, s.top);
  return ListAfter::REDRAWN;
}

// B: the flag on the message under the bar, or off again.
ListAfter switch_flag(TitleList& s) {
  if (marks_off(s)) return ListAfter::MOVE_BAR;
  const uint32_t i = title_at(s, s.cursor);
  set_message_flagged(i, !message_flagged(i));
  show_result(message_flagged(i) ? SJ("印を付けました") : SJ("印を外しました"));
  redraw_from(s, s.top);
  return ListAfter::REDRAWN;
}

using ListHandler = ListAfter (*)(TitleList&);

struct ListKey {
  KeyCode key;  // the whole key code; 0 with a scan code
  int scan;     // any key with this scan code, when not 0
  ListHandler handle;
};

// Keys without an entry leave the bar where it is (f2 has switched speech on the way).
const ListKey LIST_KEYS[] = {
    {.key = KEY_ESC, .scan = 0, .handle = quit_list},
    {.key = 0, .scan = SCAN_Q, .handle = quit_list},          // also f10
    {.key = 0, .scan = SCAN_F, .handle = to_file_selection},  // also f1
    {.key = KEY_HELP, .scan = 0, .handle = show_list_help},
    {.key = 0, .scan = SCAN_I, .handle = speak_list_position},
    {.key = KEY_RIGHT, .scan = 0, .handle = page_forward},
    {.key = KEY_ROLL_UP, .scan = 0, .handle = page_forward},
    {.key = KEY_LEFT, .scan = 0, .handle = page_back},
    {.key = KEY_ROLL_DOWN, .scan = 0, .handle = page_back},
    {.key = KEY_UP, .scan = 0, .handle = title_up},
    {.key = KEY_DOWN, .scan = 0, .handle = title_down},
    {.key = KEY_RETURN, .scan = 0, .handle = read_messages},
    {.key = KEY_SLASH, .scan = 0, .handle = search_from_prompt},
    {.key = 0, .scan = SCAN_N, .handle = search_again},  // SHIFT+N searches back
    {.key = 0, .scan = SCAN_L, .handle = limit_list},
    {.key = 0, .scan = SCAN_A, .handle = say_again},
    {.key = 0, .scan = SCAN_T, .handle = switch_thread_order},
    {.key = 0, .scan = SCAN_U, .handle = to_parent},
    {.key = 0, .scan = SCAN_J, .handle = next_thread},
    {.key = 0, .scan = SCAN_K, .handle = previous_thread},
    {.key = KEY_SPACE, .scan = 0, .handle = next_unread},
    {.key = 0, .scan = SCAN_M, .handle = switch_read_mark},  // SHIFT+M the whole thread
    {.key = 0, .scan = SCAN_B, .handle = switch_flag},
    {.key = 0, .scan = SCAN_G, .handle = next_flagged},
};

ListAfter act_on_key(TitleList& s) {
  for (const ListKey& k : LIST_KEYS)
    if (k.scan != 0 ? scan_code(s.key) == k.scan : s.key == k.key) return k.handle(s);
  if (s.key != KEY_F2) speak_unused_key(s.key);
  return ListAfter::MOVE_BAR;
}

}  // namespace

uint32_t draw_title_page(uint32_t start) {
  LogSearch every_title;
  TitleList s;
  s.search = &every_title;
  return draw_list_page(s, start);
}

// With TNL_SPEAK_LIST the title under the bar is spoken whenever it changes, each cutting
// the one before.
void speak_title_under_bar(TitleList& s) {
  if (g_speakList == 0 || s.cursor == s.spoken || list_count(s) == 0) return;
  s.spoken = s.cursor;
  const uint32_t i = title_at(s, s.cursor);
  const std::string title = spoken_title(i);
  const std::string place = spoken_thread_place(s, i);
  if (place.empty()) {
    speak(title.c_str(), SPEECH_LEVEL_TEXT);
    return;
  }
  speak(place.c_str(), SPEECH_LEVEL_TEXT);
  speak_after(title.c_str(), SPEECH_LEVEL_TEXT);
}

KeyCode run_title_list(LogSearch& search) {
  TitleList s = open_title_list(search);
  for (;;) {
    show_bar(s);
    speak_title_under_bar(s);
    // Keys typed while the page was drawn are dropped, unless TNL_TYPEAHEAD keeps them.
    if (g_typeAhead == 0) flush_key_buffer();
    s.key = read_key(0, KEY_CONTEXT_TITLE_LIST);
    const ListAfter after = act_on_key(s);
    if (after == ListAfter::LEAVE) break;
    if (after == ListAfter::MOVE_BAR) move_bar_within_page(s);
  }
  g_savedTitle = list_count(s) > 0 ? title_at(s, s.cursor) : 0;
  return s.leave_key;
}

KeyCode run_title_list() {
  LogSearch search;
  return run_title_list(search);
}
