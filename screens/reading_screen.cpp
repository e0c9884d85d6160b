#include "screens/reading_screen.h"

#include <cstring>
#include <string>

#include "console/keyboard.h"
#include "console/text_screen.h"
#include "graphics/drawing.h"
#include "logindex/message_access.h"
#include "logindex/title_index.h"
#include "logopen/log_state.h"
#include "screenkit/auto_reading.h"
#include "screenkit/bevels.h"
#include "screenkit/help_window.h"
#include "screenkit/key_panel.h"
#include "screenkit/result_row.h"
#include "screenkit/screen_frame.h"
#include "screenkit/search_prompt.h"
#include "screenkit/spoken_words.h"
#include "screenkit/title_form.h"
#include "screenkit/unused_key.h"
#include "screens/clip_file.h"
#include "screens/command_request.h"
#include "screens/editor_jump.h"
#include "screens/read_rule.h"
#include "screens/reply_command.h"
#include "screens/result_texts.h"
#include "screens/search_in_log.h"
#include "settings/display_mode.h"
#include "settings/settings.h"
#include "speech/speech.h"
#include "text/sjis.h"

namespace {

constexpr int FIRST_ROW = 5;

// The state of one reading screen: body line indexes into g_bodyLines.
struct ReadingScreen {
  uint32_t message = 0;          // the title index shown
  KeyCode key = 0;               // the key being handled; a handler may change it
  int top = 0;                   // line on the first body row
  int cursor = 0;                // the current (underlined) line
  int next = 0;                  // the line after the last one drawn
  int row = FIRST_ROW;           // row of the current line
  int previous_row = FIRST_ROW;  // row on which the underline was last put
  bool char_mode = false;        // → and ← step through the current line
  int char_pos = 0;              // byte position of the character stepped onto
  int line_length = 0;           // length of the current line, taken before each key
  KeyCode last_key = 0;          // the key handled on the pass before
  int speak_flag = 1;            // 0 keeps the current line silent once
  int saved_lines = 25;          // g_screenLines as it was when the screen opened
  bool notice_shown = false;     // a notice stands on the title row until the next key
  bool line_heard = false;       // the key is automatic reading's: the line was spoken
  LogSearch* search = nullptr;   // the search / and N go on with
  // The text found, shown in reverse until the next key: its row, first column, width.
  int mark_row = 0;
  int mark_column = 0;
  int mark_width = 0;
};

// What is left to do after a key has been handled.
enum class After {
  PLACE_CURSOR,  // bring the cursor onto the page, then the next pass
  NEXT_PASS,     // the page is already right
  LEAVE,         // end the screen with the key as its result
};

void set_line_count_for_mode() { g_screenLines = get_text_lines(); }

void draw_title(uint32_t i) {
  fetch_title_text(open_log_rules(), i, g_textBuf, screen_title_form());
  cut_to_width(g_textBuf, 78);
  clear_area(2, 3, 79, 3);
  put_text_at(2, 3, g_textBuf);
}

int line_length(int line) { return static_cast<int>(std::strlen(g_bodyLines[line])); }

// A page that holds the message's last line has been drawn.
void note_page_drawn(const ReadingScreen& s) {
  if (s.next > g_bodyLast) note_read_sign(s.message, ReadSign::LAST_PAGE);
}

void redraw_from(ReadingScreen& s, int top) {
  s.top = top;
  s.next = draw_body_page(s.top);
  s.row = s.previous_row = s.cursor - s.top + FIRST_ROW;
  note_page_drawn(s);
}

// --- Opening and closing ---

ReadingScreen open_reading_screen(uint32_t i, int speak_flag, LogSearch* search) {
  ReadingScreen s;
  s.message = i;
  s.search = search;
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
  load_body(open_log_rules(), i);
  note_read_sign(i, ReadSign::OPENED);
  s.next = draw_body_page(0);
  note_page_drawn(s);
  return s;
}

// After → and ← the alternative line mode stays on while the title list steps on.
KeyCode close_reading_screen(const ReadingScreen& s) {
  const bool lines_back = g_altLineMode == 1 && s.key != KEY_RIGHT && s.key != KEY_LEFT;
  if (lines_back) restore_crt_mode();
  g_screenLines = s.saved_lines;
  // The panel line of the full screen has not been drawn while the shorter one was shown:
  // bring it up to date (a field may have flipped meanwhile).
  if (lines_back) draw_panel();
  show_cursor(0);
  return s.key;
}

// --- The steps of one pass ---

void mark_current_line(const ReadingScreen& s) {
  toggle_highlight(1, s.row, 80, HIGHLIGHT_UNDERLINE);
  move_cursor(s.char_pos + 1, s.row);
}

// The current line is spoken on every pass, except in character mode, once after the
// stop of automatic reading, and once after a beep at an end of the body.
void speak_current_line(ReadingScreen& s) {
  if (!s.char_mode && s.last_key != KEY_AUTO_STOP && s.speak_flag == 1)
    speak(g_bodyLines[s.cursor], SPEECH_LEVEL_TEXT);
  s.speak_flag = 1;
  s.line_length = line_length(s.cursor);
}

void place_cursor_on_page(ReadingScreen& s) {
  if (s.cursor < 0) s.cursor = 0;
  if (s.cursor < s.top) {
    redraw_from(s, s.cursor);
  } else if (s.cursor >= s.next) {
    redraw_from(s, s.top + 1);
  } else {
    // The underline moves within the page: off at the old row here, on at the new one at
    // the top of the next pass.
    s.row = s.cursor - s.top + FIRST_ROW;
    toggle_highlight(1, s.previous_row, 80, HIGHLIGHT_UNDERLINE);
    s.previous_row = s.row;
  }
}

// A result on the result row replaces the repeat of the current line, which would cut it.
void show_action_result(ReadingScreen& s, const std::string& text) {
  if (text.empty()) return;
  show_result(text);
  s.speak_flag = 0;
}

// A key that does nothing here: with TNL_SPEAK_KEYS its name is heard instead of the
// current line.
void note_unused_key(ReadingScreen& s) {
  if (speak_unused_key(s.key)) s.speak_flag = 0;
}

// --- Keys handled before the key table ---

// f2 has flipped the speech switch: speech on resumes automatic reading, off stops it.
void follow_speech_switch() {
  if (!panel_pressed(PANEL_SPEECH)) {
    if (vdm_present()) set_auto_reading(true);
  } else {
    set_auto_reading(false);
  }
  say_speech_switch();
}

// While reading aloud no key means the next line; the stop key (ESC) stops the reading
// and goes back to line 0.
void steer_auto_reading(ReadingScreen& s) {
  if (s.key == 0) {
    s.key = KEY_DOWN;
    s.line_heard = true;
  } else if (s.key == KEY_AUTO_STOP) {
    set_auto_reading(false);
    s.cursor = 0;
  }
}

// Letter commands on the message, looked at before everything else. A handler returns
// true to end the screen at once; otherwise the key goes on to the key table.
using ActionHandler = bool (*)(ReadingScreen&);

bool quit_viewer(ReadingScreen& s) {
  s.key = 0;
  return true;
}

// V begins the editor sequence (with TNL_SPEAK_KEYS it says that Z follows).
bool begin_editor_sequence(ReadingScreen& s) {
  g_commandRequest = EDITOR_SEQUENCE_BEGUN;
  if (speak_key_hint(SJ("Zでエディタ"))) s.speak_flag = 0;
  return false;
}

// A notice on the title row, spoken; the current line stays silent once so as not to cut
// it, and the title comes back with the next key.
void show_notice(ReadingScreen& s, const std::string& text) {
  clear_area(2, 3, 79, 3);
  put_text_at(2, 3, text.c_str());
  speak(text.c_str(), SPEECH_LEVEL_TEXT);
  s.notice_shown = true;
  s.speak_flag = 0;
}

void take_down_notice(ReadingScreen& s) {
  if (!s.notice_shown) return;
  draw_title(s.message);
  s.notice_shown = false;
}

// Z after V asks the outer loop for the editor at this message and closes the screen as
// ESC does; Z without V only clears the sequence. A log without a file the editor could
// open (read from a pipe) gets a notice instead.
bool ask_for_editor(ReadingScreen& s) {
  if (g_commandRequest != EDITOR_SEQUENCE_BEGUN) {
    g_commandRequest = 0;
    note_unused_key(s);
    return false;
  }
  if (!prepare_editor_jump(s.message)) {
    g_commandRequest = 0;
    show_notice(s, unopenable_log_notice());
    return false;
  }
  g_commandRequest = EDITOR_REQUESTED;
  s.key = KEY_ESC;
  return true;
}

// The graphic screen a command was handed is empty afterwards: the frame of the viewer
// and of the reading area drawn on it again, under the text as it stands.
void redraw_graphic_frame() {
  const int saved = save_area(1, 1, 80, g_screenLines);
  draw_main_screen();
  draw_reading_frame();
  if (saved) restore_area();
}

// E W R M U D: the reply command on the message; the screen carries on as it was, with
// what went wrong on the result row. A log kind without a command does nothing.
bool reply_to_message(ReadingScreen& s) {
  const ReplyOutcome outcome = run_reply_command(scan_code(s.key), s.message);
  if (outcome.ran && g_graphics) redraw_graphic_frame();
  if (reply_had_no_command(outcome))
    note_unused_key(s);
  else
    show_action_result(s, reply_result_text(outcome));
  return false;
}

struct ActionKey {
  int scan;  // any key with this scan code: both cases, and the function key turned into it
  ActionHandler handle;
};

const ActionKey ACTION_KEYS[] = {
    {.scan = SCAN_Q, .handle = quit_viewer},            // also f10
    {.scan = SCAN_V, .handle = begin_editor_sequence},  // editor jump, first key
    {.scan = SCAN_Z, .handle = ask_for_editor},         // editor jump, second key
    {.scan = SCAN_E, .handle = reply_to_message},       // reply command E
    {.scan = SCAN_W, .handle = reply_to_message},       // reply command W
    {.scan = SCAN_R, .handle = reply_to_message},       // reply command R
    {.scan = SCAN_M, .handle = reply_to_message},       // reply command M
    {.scan = SCAN_U, .handle = reply_to_message},       // reply command U
    {.scan = SCAN_D, .handle = reply_to_message},       // reply command D
};

// --- The key table ---

After leave(ReadingScreen&) { return After::LEAVE; }

After speak_reading_position(ReadingScreen& s);

// F11: the help window; once it is closed, where the user is is said again, as I says it.
After show_reading_help(ReadingScreen& s) {
  show_help(KEY_CONTEXT_READING);
  return speak_reading_position(s);
}

// DEL: the alternative line mode on or off, for the rest of the run; only without the
// graphic layer.
After switch_line_mode(ReadingScreen& s) {
  if (g_graphics != 0) {
    note_unused_key(s);
    return After::PLACE_CURSOR;
  }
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
  draw_title(s.message);
  redraw_from(s, s.top);
  // Fewer lines may leave the current line below the page: it becomes the last line.
  if (s.cursor >= s.next) redraw_from(s, s.cursor - (g_screenLines - 6) + 1);
  return After::NEXT_PASS;
}

// HOME/CLR: automatic reading goes on from the current line, which is spoken again.
After resume_auto_reading(ReadingScreen& s) {
  if (g_autoReading != 0 || !vdm_present()) {
    note_unused_key(s);
    return After::PLACE_CURSOR;
  }
  set_auto_reading(true);
  toggle_highlight(1, s.previous_row, 80, HIGHLIGHT_UNDERLINE);
  s.previous_row = s.row;
  return After::NEXT_PASS;
}

// I: where the user is, the message and the line counted from 1, in words ("4件中2件目
// 10行中3行目"). It cuts what is being spoken; the current line follows it.
After speak_reading_position(ReadingScreen& s) {
  const std::string where = spoken_title_position(s.message + 1, g_titleCount) + " " +
                            spoken_line_position(static_cast<uint64_t>(s.cursor) + 1,
                                                 static_cast<uint64_t>(g_bodyLast) + 1);
  speech_silence();
  speak_after(where.c_str(), SPEECH_LEVEL_TEXT);
  return After::PLACE_CURSOR;
}

// P (and f9) a numbered clip, SHIFT+P the append clip; the clip field shows its pressed
// look while the clip is being written, and the result row names the file (or why not).
After clip_message(ReadingScreen& s) {
  const bool append = g_shiftDown != 0;
  set_panel_pressed(PANEL_CLIP, true);
  draw_panel_entry(PANEL_CLIP);
  ClipOutcome outcome;
  write_clip(s.message, append, &outcome);
  set_panel_pressed(PANEL_CLIP, false);
  draw_panel_entry(PANEL_CLIP);
  show_action_result(s, clip_result_text(outcome, append));
  return After::PLACE_CURSOR;
}

After switch_char_mode(ReadingScreen& s) {
  if (!s.char_mode) {
    s.char_pos = speak_char_at(s.cursor, 0, 0);
    s.char_mode = true;
    show_cursor(1);
  } else {
    s.char_mode = false;
    show_cursor(0);
  }
  s.char_pos = 0;
  return After::PLACE_CURSOR;
}

// The last line of the page becomes the first; past the end, the next message. A page
// that leaves only the last line unshown is the last one: the message has been paged
// through, and counts as read to its end.
After page_forward(ReadingScreen& s) {
  if (s.next >= g_bodyLast) {
    note_read_sign(s.message, ReadSign::LAST_PAGE);
    return After::LEAVE;
  }
  s.cursor = s.next - 1;
  redraw_from(s, s.cursor);
  return After::NEXT_PASS;
}

// A page back; before the start, the previous message.
After page_back(ReadingScreen& s) {
  if (s.top == 0) return After::LEAVE;
  const int step = g_screenLines - 7;
  s.cursor = s.cursor > step ? s.cursor - step : 0;
  redraw_from(s, s.top > step ? s.top - step : 0);
  return After::NEXT_PASS;
}

// In character mode: the next character, after the end of the line the next line.
After step_char_forward(ReadingScreen& s) {
  ++s.char_pos;
  if (s.char_pos > s.line_length) {
    if (s.cursor < g_bodyLast) ++s.cursor;
    s.char_pos = 0;
  }
  s.char_pos = speak_char_at(s.cursor, s.char_pos, +1);
  return After::PLACE_CURSOR;
}

// In character mode: the character before, before the start the end of the line above.
After step_char_back(ReadingScreen& s) {
  --s.char_pos;
  if (s.char_pos < 0) {
    if (s.cursor > 0) {
      --s.cursor;
      s.char_pos = s.line_length = line_length(s.cursor);
    } else {
      s.char_pos = 0;
    }
  }
  s.char_pos = speak_char_at(s.cursor, s.char_pos, -1);
  return After::PLACE_CURSOR;
}

After right_key(ReadingScreen& s) { return s.char_mode ? step_char_forward(s) : page_forward(s); }
After left_key(ReadingScreen& s) { return s.char_mode ? step_char_back(s) : page_back(s); }

void leave_char_mode(ReadingScreen& s) {
  s.char_mode = false;
  s.char_pos = 0;
  show_cursor(0);
}

// At an end of the body the beep replaces the line, which stays silent once.
void beep_at_body_end(ReadingScreen& s) {
  beep();
  s.speak_flag = 0;
}

After line_up(ReadingScreen& s) {
  leave_char_mode(s);
  if (s.cursor > 0)
    --s.cursor;
  else
    beep_at_body_end(s);
  return After::PLACE_CURSOR;
}

// After the last line automatic reading goes on with the next message; once that line has
// been heard to its end, the message has been read aloud.
After line_down(ReadingScreen& s) {
  leave_char_mode(s);
  if (s.cursor < g_bodyLast) {
    ++s.cursor;
  } else if (g_autoReading == 1) {
    if (s.line_heard) note_read_sign(s.message, ReadSign::READ_ALOUD);
    s.key = KEY_RIGHT;
    return After::LEAVE;
  } else {
    beep_at_body_end(s);
  }
  return After::PLACE_CURSOR;
}

// --- Searching ---

void take_down_mark(ReadingScreen& s) {
  if (s.mark_width == 0) return;
  toggle_highlight(s.mark_column, s.mark_row, s.mark_width, HIGHLIGHT_REVERSE);
  s.mark_width = 0;
}

// Another message, opened by a search, in place of this one; its page is drawn when the
// line to land on is known (land_on).
void open_found_message(ReadingScreen& s, uint32_t i) {
  s.message = i;
  draw_title(i);
  load_body(open_log_rules(), i);
  note_read_sign(i, ReadSign::OPENED);
}

// The cursor on line `line`, the page starting there when it is off the page (or, on a
// message just opened, on its first page when the line is there), and the match in
// reverse.
void land_on(ReadingScreen& s, int line, size_t at, size_t length, bool opened) {
  leave_char_mode(s);
  s.cursor = line;
  if (opened)
    redraw_from(s, line < g_screenLines - 6 ? 0 : line);
  else if (s.cursor < s.top || s.cursor >= s.next)
    redraw_from(s, s.cursor);
  else
    place_cursor_on_page(s);
  if (length == 0) return;
  s.mark_row = s.row;
  s.mark_column = static_cast<int>(at) + 1;
  s.mark_width = static_cast<int>(length);
  toggle_highlight(s.mark_column, s.mark_row, s.mark_width, HIGHLIGHT_REVERSE);
}

// The line found, with where it is; the title too when the search opened the message.
void announce_found_line(ReadingScreen& s, bool opened, const std::string& round_words) {
  std::string where =
      spoken_title_position(s.message + 1, g_titleCount) + " " +
      spoken_line_position(static_cast<uint64_t>(s.cursor) + 1,
                           static_cast<uint64_t>(g_bodyLast < 0 ? 0 : g_bodyLast) + 1);
  if (!round_words.empty()) where = round_words + " " + where;
  speak(where.c_str(), SPEECH_LEVEL_TEXT);
  if (opened) {
    fetch_title_text(open_log_rules(), s.message, g_textBuf, screen_title_form());
    speak_after(g_textBuf, SPEECH_LEVEL_TEXT);
  }
  speak_after(g_bodyLines[s.cursor], SPEECH_LEVEL_TEXT);
  s.speak_flag = 0;
}

// The next line (direction +1) or the one before (-1) that holds the text: in this
// message, else in the next message that holds it, opened.
After search_lines(ReadingScreen& s, int direction) {
  set_auto_reading(false);
  LogSearch& search = *s.search;
  BodyMatch m;
  if (find_in_body(search.text, s.cursor + direction, direction, &m)) {
    search.end_reached = 0;
    land_on(s, m.line, m.at, m.length, false);
    announce_found_line(s, false, "");
    return After::NEXT_PASS;
  }
  uint32_t found = 0;
  uint64_t line_number = 0;
  const SearchEnd end = find_message(search, s.message, direction, &found, &line_number);
  if (end != SearchEnd::FOUND) {
    beep();
    show_action_result(s, search_end_text(end, direction));
    return After::PLACE_CURSOR;
  }
  std::string round_words;
  if (search.went_round) {
    round_words = search_wrapped_text(direction);
    show_result(round_words, ResultVoice::SILENT);
  }
  open_found_message(s, found);
  // Only the title may hold it, or a match the screen's width has cut: the first line.
  if (!find_in_body(search.text, direction > 0 ? 0 : g_bodyLast, direction, &m)) m = BodyMatch{};
  land_on(s, m.line, m.at, m.length, true);
  announce_found_line(s, true, round_words);
  return After::NEXT_PASS;
}

After search_from_prompt(ReadingScreen& s) {
  set_auto_reading(false);
  SearchText text;
  if (ask_search_text(s.search->texts, SJ("検索:"), &text) != PromptEnd::SEARCH)
    return After::PLACE_CURSOR;
  s.search->text = text;
  s.search->has_text = true;
  s.search->end_reached = 0;
  return search_lines(s, +1);
}

// A: what was last said, again; the current line is not said after it.
After say_again(ReadingScreen& s) {
  speech_repeat();
  s.speak_flag = 0;
  return After::PLACE_CURSOR;
}

// N forward, SHIFT+N back; without a text yet N asks for one as / does.
After search_again(ReadingScreen& s) {
  if (!s.search->has_text) return search_from_prompt(s);
  return search_lines(s, g_shiftDown != 0 ? -1 : +1);
}

using KeyHandler = After (*)(ReadingScreen&);

struct ReadingKey {
  KeyCode key;  // the whole key code; 0 with a scan code
  int scan;     // any key with this scan code, when not 0
  KeyHandler handle;
  // What the key does when it comes while the message is read aloud; a key without an
  // entry (the letter commands among them) is dropped then.
  WhileReading while_reading = WhileReading::IGNORED;
};

// Keys without an entry only repeat the current line.
const ReadingKey READING_KEYS[] = {
    // ESC stops and goes back to the first line; RETURN stops where it is.
    {.key = KEY_ESC, .scan = 0, .handle = leave, .while_reading = WhileReading::HALTS},
    {.key = KEY_RETURN, .scan = 0, .handle = leave, .while_reading = WhileReading::HALTS_HERE},
    {.key = KEY_HELP, .scan = 0, .handle = show_reading_help},
    {.key = KEY_DEL, .scan = 0, .handle = switch_line_mode},
    {.key = KEY_HOME, .scan = 0, .handle = resume_auto_reading},
    // I tells where the reading is, and the reading goes on.
    {.key = 0,
     .scan = SCAN_I,
     .handle = speak_reading_position,
     .while_reading = WhileReading::ACTS},
    {.key = 0, .scan = SCAN_P, .handle = clip_message},  // also f9
    // TAB spells the line that was being read.
    {.key = KEY_TAB, .scan = 0, .handle = switch_char_mode, .while_reading = WhileReading::STOPS},
    {.key = KEY_ROLL_UP, .scan = 0, .handle = page_forward},
    {.key = KEY_ROLL_DOWN, .scan = 0, .handle = page_back},
    // The reading moves with the arrows: on, and to the next or previous message; back up
    // it stops.
    {.key = KEY_RIGHT, .scan = 0, .handle = right_key, .while_reading = WhileReading::ACTS},
    {.key = KEY_LEFT, .scan = 0, .handle = left_key, .while_reading = WhileReading::ACTS},
    {.key = KEY_UP, .scan = 0, .handle = line_up, .while_reading = WhileReading::STOPS},
    {.key = KEY_DOWN, .scan = 0, .handle = line_down, .while_reading = WhileReading::ACTS},
    // A search stops the reading (search_lines does) and goes to what it finds.
    {.key = KEY_SLASH,
     .scan = 0,
     .handle = search_from_prompt,
     .while_reading = WhileReading::ACTS},
    {.key = 0,
     .scan = SCAN_N,
     .handle = search_again,  // SHIFT+N searches back
     .while_reading = WhileReading::ACTS},
    // A says again what was last said; the reading goes on.
    {.key = 0, .scan = SCAN_A, .handle = say_again, .while_reading = WhileReading::ACTS},
};

bool is_key(const ReadingKey& k, KeyCode key) {
  return k.scan != 0 ? scan_code(key) == k.scan : key == k.key;
}

// The key's meaning, in order: the letter commands, the speech switch, the steering of
// automatic reading, then the key table. A key none of them takes does nothing.
After act_on_key(ReadingScreen& s) {
  s.line_heard = false;
  take_down_notice(s);
  take_down_mark(s);
  bool taken = false;
  for (const ActionKey& a : ACTION_KEYS) {
    if (scan_code(s.key) != a.scan) continue;
    if (a.handle(s)) return After::LEAVE;
    taken = true;
  }
  if (s.key == KEY_F2) {
    follow_speech_switch();
    taken = true;
  }
  if (g_autoReading == 1) steer_auto_reading(s);
  if (s.key == KEY_AUTO_STOP) taken = true;
  for (const ReadingKey& k : READING_KEYS)
    if (is_key(k, s.key)) return k.handle(s);
  if (!taken) note_unused_key(s);
  return After::PLACE_CURSOR;
}

}  // namespace

// f2, the speech switch, acts as always.
KeyCode take_key_while_reading(KeyCode key) {
  if (key == 0 || key == KEY_F2) return key;
  for (const ReadingKey& k : READING_KEYS)
    if (is_key(k, key)) return key_while_reading(key, k.while_reading);
  return key_while_reading(key, WhileReading::IGNORED);
}

void draw_reading_frame() {
  if (g_graphics) {
    draw_sunken(0, 51, 639, 382);
    fill_box(0, 52, 639, 381, 4);
    return;
  }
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

KeyCode run_reading_screen(ReadingVisit& visit) {
  LogSearch own_search;
  ReadingScreen s = open_reading_screen(visit.message, visit.speak_flag,
                                        visit.search ? visit.search : &own_search);
  for (;;) {
    mark_current_line(s);
    speak_current_line(s);
    s.key = read_key(1, KEY_CONTEXT_READING);
    if (g_autoReading == 1) s.key = take_key_while_reading(s.key);
    const After after = act_on_key(s);
    if (after == After::LEAVE) break;
    if (after == After::PLACE_CURSOR) place_cursor_on_page(s);
    // The key is the last key after paging and HOME/CLR as well: after ESC has stopped
    // the reading silently, the line they bring is spoken again.
    s.last_key = s.key;
  }
  visit.message = s.message;
  return close_reading_screen(s);
}

KeyCode run_reading_screen(uint32_t i, int speak_flag) {
  ReadingVisit visit{.message = i, .speak_flag = speak_flag, .search = nullptr};
  return run_reading_screen(visit);
}
