#include "screens/title_list.h"

#include <cstdint>
#include <string>

#include "console/keyboard.h"
#include "text/sjis.h"
#include "console/text_screen.h"
#include "logindex/log_state.h"
#include "logindex/message_access.h"
#include "logindex/title_index.h"
#include "screenkit/help_window.h"
#include "screenkit/key_panel.h"
#include "screenkit/result_row.h"
#include "screenkit/screen_frame.h"
#include "screenkit/spoken_words.h"
#include "screenkit/unused_key.h"
#include "screens/command_request.h"
#include "screens/reading_screen.h"
#include "screens/result_texts.h"
#include "settings/display_mode.h"
#include "settings/settings.h"
#include "speech/speech.h"

int screen_title_form() { return vdm_present() ? TITLE_SHORT_FORM : TITLE_FULL_FORM; }

namespace {

constexpr int FIRST_ROW = 5;
constexpr uint32_t NOT_SPOKEN = UINT32_MAX;

bool wide_kind() { return g_kind == LOG_NIFTY || g_kind == LOG_LYRIC; }
int first_column() { return wide_kind() ? 1 : 2; }
int last_column() { return wide_kind() ? 80 : 79; }
int bar_width() { return wide_kind() ? 80 : 78; }
int last_cleared_row() { return wide_kind() ? g_screenLines - 1 : g_screenLines - 2; }

// The list's state: title indexes, and what the reading screen is handed.
struct TitleList {
  uint32_t top = 0;              // title on the first row
  uint32_t cursor = 0;           // the current title, under the bar
  uint32_t next = 0;             // the title after the last one drawn
  int row = FIRST_ROW;           // row of the bar
  int previous_row = FIRST_ROW;  // row on which the bar was last put
  int speak_flag = 1;            // 0 opens the next message silently
  KeyCode key = 0;               // the key being handled
  KeyCode leave_key = KEY_ESC;   // what the list ends with
  uint32_t spoken = NOT_SPOKEN;  // the title spoken last under the bar (TNL_SPEAK_LIST)
};

// What is left to do after a key has been handled.
enum class ListAfter {
  MOVE_BAR,  // the page stays: the bar moves to the current title
  REDRAWN,   // the page has been drawn anew with the bar's row
  LEAVE,     // end the list with leave_key
};

void redraw_from(TitleList& s, uint32_t top) {
  s.top = top;
  s.next = draw_title_page(s.top);
  s.row = s.previous_row = static_cast<int>(s.cursor - s.top) + FIRST_ROW;
}

TitleList open_title_list() {
  TitleList s;
  s.cursor = s.top = g_savedTitle < g_titleCount ? g_savedTitle : 0;
  s.next = draw_title_page(s.top);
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
  fetch_title_text(i, g_textBuf, screen_title_form());
  speak(SJ("たいとる:").c_str(), SPEECH_LEVEL_TEXT);
  speak_after(g_textBuf, SPEECH_LEVEL_TEXT);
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
  if (s.cursor + 1 < g_titleCount) {
    ++s.cursor;
    announce_title(s.cursor);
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
    announce_title(s.cursor);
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
  if (vdm_present() && g_vdmStop == 0) set_auto_reading(true);
  for (;;) {
    const KeyCode key = run_reading_screen(s.cursor, s.speak_flag);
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
  speak(spoken_title_position(s.cursor + 1, g_titleCount).c_str(), SPEECH_LEVEL_TEXT);
  return ListAfter::MOVE_BAR;
}

ListAfter show_list_help(TitleList&) {
  show_help(KEY_CONTEXT_TITLE_LIST);
  return ListAfter::MOVE_BAR;
}

// The last title of the page becomes the first.
ListAfter page_forward(TitleList& s) {
  if (s.next >= g_titleCount) {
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
  if (s.cursor + 1 < g_titleCount)
    ++s.cursor;
  else
    at_log_end(log_end_text());
  if (s.cursor + 1 <= s.next) return ListAfter::MOVE_BAR;
  redraw_from(s, s.top + 1);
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
};

ListAfter act_on_key(TitleList& s) {
  for (const ListKey& k : LIST_KEYS)
    if (k.scan != 0 ? scan_code(s.key) == k.scan : s.key == k.key) return k.handle(s);
  if (s.key != KEY_F2) speak_unused_key(s.key);
  return ListAfter::MOVE_BAR;
}

}  // namespace

uint32_t draw_title_page(uint32_t start) {
  set_text_colour(7, 0);
  const int x1 = first_column();
  const int x2 = last_column();
  int row = FIRST_ROW;
  for (uint32_t i = start; i < g_titleCount; ++i, ++row) {
    fetch_title_text(i, g_textBuf, screen_title_form());
    // A title longer than the row (a short NIFTY title runs to the end of its line) is cut
    // to it, so it never runs over the frame, the next rows or the panel.
    cut_to_width(g_textBuf, x2 - x1 + 1);
    clear_area(x1, row, x2, row);
    put_text_at(x1, row, g_textBuf);
    if (i == g_titleCount - 1) {
      if (row <= g_screenLines - 3) clear_area(x1, row + 1, x2, last_cleared_row());
      return g_titleCount;
    }
    if (row > g_screenLines - 3) return i + 1;
  }
  return g_titleCount;
}

// With TNL_SPEAK_LIST the title under the bar is spoken whenever it changes, each cutting
// the one before.
void speak_title_under_bar(TitleList& s) {
  if (g_speakList == 0 || s.cursor == s.spoken) return;
  s.spoken = s.cursor;
  fetch_title_text(s.cursor, g_textBuf, screen_title_form());
  speak(g_textBuf, SPEECH_LEVEL_TEXT);
}

KeyCode run_title_list() {
  TitleList s = open_title_list();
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
  g_savedTitle = s.cursor;
  return s.leave_key;
}
