#include "screens/reading_screen.h"
#include "screens/title_list.h"

#include <cstring>

#include "console/keyboard.h"
#include "console/sjis.h"
#include "console/text_screen.h"
#include "logindex/message_access.h"
#include "logindex/title_index.h"
#include "speech/speech.h"
#include "screenkit/help_window.h"
#include "screenkit/key_panel.h"
#include "screenkit/screen_frame.h"
#include "settings/settings.h"
#include "logindex/log_state.h"
#include "settings/display_mode.h"

namespace {

constexpr int FIRST_ROW = 5;

struct ReadingState {
  int top = 0;
  int cursor = 0;
  int next = 0;
  int row = FIRST_ROW;
  int previous_row = FIRST_ROW;
  bool char_mode = false;
  int char_pos = 0;
  int line_length = 0;
  int16_t last_key = 0;
  int speak_flag = 1;
  int saved_lines = 25;
};

void set_line_count_for_mode() {
  g_screenLines = g_hiRes ? get_text_lines_hires() : get_text_lines();
}

void draw_title(uint32_t i) {
  fetch_title_text(i, g_textBuf, screen_title_form());
  cut_to_width(g_textBuf, 78);
  clear_area(2, 3, 79, 3);
  put_text_at(2, 3, g_textBuf);
}

void redraw_from(ReadingState& s, int top) {
  s.top = top;
  s.next = draw_body_page(s.top);
  s.row = s.previous_row = s.cursor - s.top + FIRST_ROW;
}

void switch_line_mode(ReadingState& s, uint32_t i) {
  if (g_altLineMode == 0) {
    set_alt_line_mode();
    g_altLineMode = 1;
    s.saved_lines = g_screenLines;
    set_line_count_for_mode();
  } else {
    restore_crt_mode();
    g_altLineMode = 0;
    g_screenLines = s.saved_lines;
  }
  draw_reading_frame();
  draw_title(i);
  redraw_from(s, s.top);
  // Fewer lines may leave the current line below the page: it becomes the last line.
  if (s.cursor >= s.next) redraw_from(s, s.cursor - (g_screenLines - 6) + 1);
}

}  // namespace

void draw_reading_frame() {
  if (g_kind != LOG_NIFTY && g_kind != LOG_LYRIC) {
    clear_area(1, 2, 80, g_screenLines);
    draw_text_box(1, 2, 80, 4);
  } else {
    // The frame is open below the header: after a change of line mode the two rows under
    // the page would still hold lines of the page shown before.
    clear_area(1, g_screenLines - 1, 80, g_screenLines);
  }
  draw_panel();
}

int draw_body_page(int a) {
  set_text_colour(7, 0);
  int row = FIRST_ROW;
  for (;;) {
    clear_area(1, row, 80, row);
    put_text_at(1, row, a >= 0 && a < MAX_BODY_LINES ? g_bodyLines[a] : "");
    ++a;
    ++row;
    if (row > g_screenLines - 2) return a;
    if (a > g_bodyLast) {
      clear_area(1, row, 80, g_screenLines - 2);
      return a;
    }
  }
}

int speak_char_at(int line, int p, int d) {
  const char* text = g_bodyLines[line];
  int k = 0;
  bool second = false;
  while (k < p) {
    if (text[k] == '\0') break;
    if (second)
      second = false;
    else if (is_double_byte_first(static_cast<unsigned char>(text[k])))
      second = true;
    ++k;
  }
  if (second) k += d;
  if (k < 0) k = 0;
  // A lone first byte at the end of a line (broken text) has no second byte: the step
  // past it stands on the end of the line, never behind it.
  const int length = static_cast<int>(std::strlen(text));
  if (k > length) k = length;
  const unsigned char b = static_cast<unsigned char>(text[k]);
  int n = 0;
  if (b != 0) {
    g_textBuf[n++] = text[k];
    if (is_double_byte_first(b) && text[k + 1] != '\0') g_textBuf[n++] = text[k + 1];
  }
  g_textBuf[n] = '\0';
  speak(g_textBuf, SPEECH_LEVEL_TEXT);
  return k;
}

KeyCode run_reading_screen(uint32_t i, int speak_flag) {
  ReadingState s;
  s.speak_flag = speak_flag;
  s.saved_lines = g_screenLines;
  if (g_altLineMode == 1) {
    set_alt_line_mode();
    set_line_count_for_mode();
    clear_area(1, g_screenLines, 80, g_screenLines);
  }
  draw_reading_frame();
  fill_attributes(1, FIRST_ROW, 80, g_screenLines - 2, 7, 0);
  set_text_colour(7, 0);
  draw_title(i);
  load_body(i);
  s.next = draw_body_page(0);

  KeyCode key = 0;
  for (;;) {
    toggle_highlight(1, s.row, 80, HIGHLIGHT_UNDERLINE);
    move_cursor(s.char_pos + 1, s.row);
    if (!s.char_mode && s.last_key >= 0 && s.speak_flag == 1) {
      speak(g_bodyLines[s.cursor], SPEECH_LEVEL_TEXT);
    }
    s.speak_flag = 1;
    s.line_length = static_cast<int>(std::strlen(g_bodyLines[s.cursor]));

    key = read_key(1, KEY_CONTEXT_READING);
    const int scan = scan_code(key);
    bool leave = false;
    bool next_pass = false;

    if (scan == SCAN_Q) {
      key = 0;
      leave = true;
    }
    if (!leave && key == KEY_F2) {
      if (!panel_pressed(PANEL_SPEECH)) {
        if (vdm_present()) set_auto_reading(true);
      } else {
        set_auto_reading(false);
      }
    }
    if (!leave && g_autoReading == 1) {
      if (key == 0) {
        key = KEY_DOWN;
      } else if (key == KEY_AUTO_STOP) {
        set_auto_reading(false);
        s.cursor = 0;
      }
    }
    if (leave) {
      // Q: nothing more to do.
    } else if (key == KEY_ESC || key == KEY_RETURN) {
      leave = true;
    } else if (key == KEY_HELP) {
      show_help(KEY_CONTEXT_READING);
    } else if (key == KEY_DEL && g_graphics == 0) {
      switch_line_mode(s, i);
      next_pass = true;
    } else if (key == KEY_HOME && g_autoReading == 0 && vdm_present()) {
      set_auto_reading(true);
      toggle_highlight(1, s.previous_row, 80, HIGHLIGHT_UNDERLINE);
      s.previous_row = s.row;
      next_pass = true;
    } else if (scan == SCAN_P) {
      // The clip field shows its pressed look only while a clip is being written.
      set_panel_pressed(PANEL_CLIP, false);
      draw_panel_entry(PANEL_CLIP);
    } else if (key == KEY_TAB) {
      if (!s.char_mode) {
        s.char_pos = speak_char_at(s.cursor, 0, 0);
        s.char_mode = true;
        show_cursor(1);
      } else {
        s.char_mode = false;
        show_cursor(0);
      }
      s.char_pos = 0;
    } else if (key == KEY_ROLL_UP || (key == KEY_RIGHT && !s.char_mode)) {
      if (s.next >= g_bodyLast) {
        leave = true;
      } else {
        s.cursor = s.next - 1;
        redraw_from(s, s.cursor);
        next_pass = true;
      }
    } else if (key == KEY_ROLL_DOWN || (key == KEY_LEFT && !s.char_mode)) {
      if (s.top == 0) {
        leave = true;
      } else {
        const int step = g_screenLines - 7;
        s.cursor = s.cursor > step ? s.cursor - step : 0;
        redraw_from(s, s.top > step ? s.top - step : 0);
        next_pass = true;
      }
    } else if (key == KEY_RIGHT) {
      ++s.char_pos;
      if (s.char_pos > s.line_length) {
        if (s.cursor < g_bodyLast) ++s.cursor;
        s.char_pos = 0;
      }
      s.char_pos = speak_char_at(s.cursor, s.char_pos, +1);
    } else if (key == KEY_LEFT) {
      --s.char_pos;
      if (s.char_pos < 0) {
        if (s.cursor > 0) {
          --s.cursor;
          s.char_pos = s.line_length = static_cast<int>(std::strlen(g_bodyLines[s.cursor]));
        } else {
          s.char_pos = 0;
        }
      }
      s.char_pos = speak_char_at(s.cursor, s.char_pos, -1);
    } else if (key == KEY_UP) {
      s.char_mode = false;
      s.char_pos = 0;
      show_cursor(0);
      if (s.cursor > 0) {
        --s.cursor;
      } else {
        beep();
        s.speak_flag = 0;
      }
    } else if (key == KEY_DOWN) {
      s.char_mode = false;
      s.char_pos = 0;
      show_cursor(0);
      if (s.cursor < g_bodyLast) {
        ++s.cursor;
      } else if (g_autoReading == 1) {
        key = KEY_RIGHT;
        leave = true;
      } else {
        beep();
        s.speak_flag = 0;
      }
    }
    if (leave) break;
    // The key is the last key on these passes as well: after ESC has stopped the reading
    // silently, the line that paging or HOME/CLR brings is spoken again.
    if (next_pass) {
      s.last_key = static_cast<int16_t>(key);
      continue;
    }

    // Bring the cursor onto the page.
    if (s.cursor < 0) s.cursor = 0;
    if (s.cursor < s.top) {
      redraw_from(s, s.cursor);
    } else if (s.cursor >= s.next) {
      redraw_from(s, s.top + 1);
    } else {
      s.row = s.cursor - s.top + FIRST_ROW;
      toggle_highlight(1, s.previous_row, 80, HIGHLIGHT_UNDERLINE);
      s.previous_row = s.row;
    }
    s.last_key = static_cast<int16_t>(key);
  }

  const bool lines_back = g_altLineMode == 1 && key != KEY_RIGHT && key != KEY_LEFT;
  if (lines_back) restore_crt_mode();
  g_screenLines = s.saved_lines;
  // The panel line of the full screen has not been drawn while the shorter one was shown:
  // bring it up to date (a field may have flipped meanwhile).
  if (lines_back) draw_panel();
  show_cursor(0);
  return key;
}
