#include "screens/title_list.h"

#include "console/keyboard.h"
#include "console/sjis.h"
#include "console/text_screen.h"
#include "logindex/message_access.h"
#include "logindex/title_index.h"
#include "screens/reading_screen.h"
#include "speech/speech.h"
#include "screenkit/help_window.h"
#include "screenkit/key_panel.h"
#include "screenkit/screen_frame.h"
#include "settings/settings.h"
#include "logindex/log_state.h"
#include "settings/display_mode.h"
#include "screens/command_request.h"

int screen_title_form() { return vdm_present() ? TITLE_SHORT_FORM : TITLE_FULL_FORM; }

namespace {

constexpr int FIRST_ROW = 5;

bool wide_kind() { return g_kind == LOG_NIFTY || g_kind == LOG_LYRIC; }
int first_column() { return wide_kind() ? 1 : 2; }
int last_column() { return wide_kind() ? 80 : 79; }
int bar_width() { return wide_kind() ? 80 : 78; }
int last_cleared_row() { return wide_kind() ? g_screenLines - 1 : g_screenLines - 2; }

// The list's state: all title indexes.
struct ListState {
  uint32_t top = 0;
  uint32_t cursor = 0;
  uint32_t next = 0;
  int row = FIRST_ROW;
  int previous_row = FIRST_ROW;
};

void redraw_from(ListState& s, uint32_t top) {
  s.top = top;
  s.next = draw_title_page(s.top);
  s.row = s.previous_row = static_cast<int>(s.cursor - s.top) + FIRST_ROW;
}

// "たいとる:" and then the title, as two texts; the title follows its label.
void announce_title(uint32_t i) {
  fetch_title_text(i, g_textBuf, screen_title_form());
  speak(SJ("たいとる:").c_str(), SPEECH_LEVEL_TEXT);
  speak_after(g_textBuf, SPEECH_LEVEL_TEXT);
}

// RETURN on a title: the reading screen, and the steps from message to message it asks
// for. True when the list is to be left (quit or editor), false to go back to the list.
bool read_messages(ListState& s, int& speak_flag) {
  if (vdm_present() && g_vdmStop == 0) set_auto_reading(true);
  for (;;) {
    const KeyCode key = run_reading_screen(s.cursor, speak_flag);
    speak_flag = 1;
    if (key == KEY_RIGHT || key == KEY_ROLL_UP) {
      if (s.cursor + 1 < g_titleCount) {
        ++s.cursor;
        announce_title(s.cursor);
      } else {
        let_auto_reading_run_out();
        speak_flag = 0;
        beep();
      }
      continue;
    }
    if (key == KEY_LEFT || key == KEY_ROLL_DOWN) {
      if (s.cursor > 0) {
        --s.cursor;
        announce_title(s.cursor);
      } else {
        speak_flag = 0;
        beep();
      }
      continue;
    }
    if (key == 0 || g_commandRequest == EDITOR_REQUESTED) return true;

    set_auto_reading(false);
    draw_body_frame();
    show_file_name();
    uint32_t top = s.top;
    if (s.cursor >= s.next) top = s.cursor;
    if (s.cursor < top) top = s.cursor;
    redraw_from(s, top);
    return false;
  }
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

KeyCode run_title_list() {
  ListState s;
  s.cursor = s.top = g_savedTitle < g_titleCount ? g_savedTitle : 0;
  s.row = s.previous_row = FIRST_ROW;
  s.next = draw_title_page(s.top);
  int speak_flag = 1;
  KeyCode leave = KEY_ESC;

  for (;;) {
    toggle_highlight(first_column(), s.row, bar_width(), HIGHLIGHT_REVERSE);
    flush_key_buffer();
    const KeyCode key = read_key(0, KEY_CONTEXT_TITLE_LIST);
    const int scan = scan_code(key);

    if (key == KEY_ESC || scan == SCAN_Q) break;
    if (scan == SCAN_F) {
      leave = key;
      break;
    }
    if (key == KEY_HELP) show_help(KEY_CONTEXT_TITLE_LIST);

    bool redrawn = false;
    if (key == KEY_RIGHT || key == KEY_ROLL_UP) {
      if (s.next < g_titleCount) {
        s.cursor = s.next - 1;
        redraw_from(s, s.cursor);
        redrawn = true;
      } else {
        beep();
      }
    } else if (key == KEY_LEFT || key == KEY_ROLL_DOWN) {
      if (s.cursor > 0) {
        const uint32_t step = static_cast<uint32_t>(g_screenLines - 7);
        s.cursor = s.cursor > step ? s.cursor - step : 0;
        redraw_from(s, s.cursor);
        redrawn = true;
      } else {
        beep();
      }
    } else if (key == KEY_UP) {
      if (s.cursor > 0)
        --s.cursor;
      else
        beep();
      if (s.cursor < s.top) {
        redraw_from(s, s.top - 1);
        redrawn = true;
      }
    } else if (key == KEY_DOWN) {
      if (s.cursor + 1 < g_titleCount)
        ++s.cursor;
      else
        beep();
      if (s.cursor + 1 > s.next) {
        redraw_from(s, s.top + 1);
        redrawn = true;
      }
    } else if (key == KEY_RETURN) {
      if (read_messages(s, speak_flag)) break;
      redrawn = true;
    }
    if (redrawn) continue;

    // The bar moves within the page: off at the old row here, on at the new one above.
    s.row = static_cast<int>(s.cursor - s.top) + FIRST_ROW;
    toggle_highlight(first_column(), s.previous_row, bar_width(), HIGHLIGHT_REVERSE);
    s.previous_row = s.row;
  }
  g_savedTitle = s.cursor;
  return leave;
}
