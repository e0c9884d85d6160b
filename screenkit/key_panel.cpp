#include "screenkit/key_panel.h"

#include "console/keyboard.h"
#include "console/text_screen.h"
#include "screenkit/bevels.h"
#include "screenkit/clock_row.h"
#include "screenkit/result_row.h"
#include "screenkit/speech_notice.h"
#include "settings/display_mode.h"
#include "settings/settings.h"
#include "speech/speech.h"

uint8_t g_autoReading = 0;
int g_shiftDown = 0;

namespace {

constexpr const char* BLANKS = "      ";

constexpr PanelEntry blank_field(int column) { return {.label = BLANKS, .column = column}; }

const PanelEntry INITIAL_PANEL[PANEL_ENTRIES] = {
    {.label = " File ",
     .column = 6,
     .hotColumn = 7,
     .hotWidth = 1,
     .letterKey = 0x2066,
     .functionKey = KEY_F1,
     .inTitleList = 1},
    {.label = "VDM On",
     .altLabel = "VDM Of",
     .column = 13,
     .hotColumn = 17,
     .hotWidth = 2,
     .letterKey = KEY_F2,
     .functionKey = KEY_F2,
     .inFileSelect = 1,
     .inTitleList = 1,
     .inReading = 1},
    blank_field(20),
    blank_field(27),
    blank_field(34),
    blank_field(43),
    blank_field(50),
    blank_field(57),
    {.label = " cliP ",
     .column = 64,
     .hotColumn = 68,
     .hotWidth = 1,
     .letterKey = 0x1970,
     .functionKey = KEY_F9,
     .inReading = 1},
    {.label = " Quit ",
     .column = 71,
     .hotColumn = 72,
     .hotWidth = 1,
     .letterKey = 0x1071,
     .functionKey = KEY_F10,
     .inTitleList = 1,
     .inReading = 1},
};

// How long one idle look at the keyboard sleeps before the clock is drawn again: short
// enough for a current clock, long enough that an idle viewer costs no CPU.
constexpr int IDLE_WAIT_MS = 100;

// The one place a field's pressed state changes; the speech switch takes g_vdmStop along.
void store_pressed(int field, int pressed) {
  g_panel[field - 1].pressed = pressed;
  if (field == PANEL_SPEECH) g_vdmStop = pressed;
}

void flip_field(int field) {
  store_pressed(field, g_panel[field - 1].pressed ^ 1);
  draw_panel_entry(field);
}

bool accepted_in(const PanelEntry& e, int context) {
  switch (context) {
    case KEY_CONTEXT_FILE_SELECT:
    case KEY_CONTEXT_PROMPT: return e.inFileSelect != 0;
    case KEY_CONTEXT_TITLE_LIST: return e.inTitleList != 0;
    case KEY_CONTEXT_READING: return e.inReading != 0;
    default: return true;
  }
}

// Translates the key by the panel; *flipped is the entry whose field flipped, or 0.
KeyCode translate_panel_key(KeyCode key, int context, int* flipped) {
  *flipped = 0;
  for (int i = 1; i <= PANEL_ENTRIES; ++i) {
    PanelEntry& e = g_panel[i - 1];
    if (e.functionKey == 0 || e.functionKey != key) continue;
    if (!accepted_in(e, context)) {
      beep();
      break;  // the key stays the function key, which no screen acts on
    }
    key = e.letterKey;
    flip_field(i);
    *flipped = i;
  }
  return key;
}

// While a message is read aloud only the keys that steer the reading pass, I, which
// tells where the reading is, and the search keys / and N.
KeyCode filter_auto_reading(KeyCode key) {
  if (scan_code(key) == SCAN_I) return key;
  // A search stops the reading (the screen does) and goes to what it finds.
  if (key == KEY_SLASH || scan_code(key) == SCAN_N) return key;
  switch (key) {
    case KEY_UP:
    case KEY_TAB: set_auto_reading(false); return key;
    case KEY_DOWN:
    case KEY_LEFT:
    case KEY_RIGHT:
    case KEY_F2: return key;
    case KEY_RETURN: set_auto_reading(false); return KEY_AUTO_STOP;
    case KEY_ESC: return KEY_AUTO_STOP;
    default: return 0;
  }
}

// The bevel of field i in graphic mode: two groups of five, 56 pixels apart.
constexpr int PANEL_FRAME_TOP = 385;
constexpr int PANEL_FRAME_BOTTOM = 398;
struct PanelFrame {
  int x1, x2;
};
PanelFrame panel_frame(int field) {
  const int base = field <= 5 ? 56 * (field - 1) : 56 * (field - 6) + 296;
  return PanelFrame{base + 39, base + 89};
}

// In graphic mode only the field's letter keys are coloured, in the panel colour.
void colour_hot_letters(const PanelEntry& e, int row) {
  if (e.hotColumn == 0) return;
  fill_attributes(e.hotColumn, row, e.hotColumn + e.hotWidth - 1, row, g_funcColour % 10, 0);
}

// While a message is read aloud: waits for the line being spoken to end, for as long as
// it takes, keeping the clock current. A key ends the wait at once and is returned, so it
// acts on the line that was being spoken; 0 when the line has been spoken, or when the
// server went away (automatic reading has stopped then).
KeyCode wait_for_line_spoken() {
  for (;;) {
    const SpeechProgress progress = speech_wait_spoken(IDLE_WAIT_MS);
    if (progress == SpeechProgress::LOST) speech_server_away();
    if (progress != SpeechProgress::SPEAKING) break;
    update_clock();
    follow_speech_server();
    if (g_autoReading == 0) return 0;
  }
  return poll_key();
}

// Waits for a key; while reading aloud, for the line being spoken. The clock is drawn
// before every look at the keyboard, which is when the screen is shown, so that no screen
// is ever shown without it. A server that goes away ends the reading: `reading` is then
// cleared and the wait goes on for a key, so the reading stops on the line it was on.
KeyCode wait_for_key(bool& reading) {
  for (;;) {
    update_clock();
    follow_speech_server();
    if (g_autoReading == 0) reading = false;
    const KeyCode key = poll_key();
    if (key != 0) return key;
    if (reading) {
      const KeyCode spoken = wait_for_line_spoken();
      if (spoken != 0 || g_autoReading != 0) return spoken;
      reading = false;
      continue;
    }
    key_waiting(IDLE_WAIT_MS);
  }
}

}  // namespace

PanelEntry g_panel[PANEL_ENTRIES] = {
    INITIAL_PANEL[0], INITIAL_PANEL[1], INITIAL_PANEL[2], INITIAL_PANEL[3], INITIAL_PANEL[4],
    INITIAL_PANEL[5], INITIAL_PANEL[6], INITIAL_PANEL[7], INITIAL_PANEL[8], INITIAL_PANEL[9],
};

void reset_panel() {
  for (int i = 0; i < PANEL_ENTRIES; ++i) g_panel[i] = INITIAL_PANEL[i];
  g_autoReading = 0;
  g_shiftDown = 0;
  reset_speech_notice();
}

const PanelEntry& panel_entry(int field) { return g_panel[field - 1]; }

bool panel_pressed(int field) { return panel_entry(field).pressed != 0; }

void set_panel_pressed(int field, bool pressed) { store_pressed(field, pressed ? 1 : 0); }

void draw_panel_entry(int field) {
  if (field < 1 || field > PANEL_ENTRIES) return;
  if (panel_pressed(field))
    draw_panel_down(field);
  else
    draw_panel_up(field);
}

void draw_panel() {
  for (int field = 1; field <= PANEL_ENTRIES; ++field) draw_panel_entry(field);
}

void draw_panel_up(int field) {
  const PanelEntry& e = panel_entry(field);
  const int row = g_screenLines;
  if (g_graphics) {
    const PanelFrame f = panel_frame(field);
    draw_raised(f.x1, PANEL_FRAME_TOP, f.x2, PANEL_FRAME_BOTTOM);
    colour_hot_letters(e, row);
  } else {
    fill_attributes(e.column, row, e.column + 5, row, g_funcColour % 10, g_funcColour / 10);
  }
  put_string_at(e.column, row, e.label);
}

void draw_panel_down(int field) {
  const PanelEntry& e = panel_entry(field);
  const int row = g_screenLines;
  if (g_graphics) {
    const PanelFrame f = panel_frame(field);
    draw_sunken(f.x1, PANEL_FRAME_TOP, f.x2, PANEL_FRAME_BOTTOM);
    colour_hot_letters(e, row);
  } else {
    fill_attributes(e.column, row, e.column + 5, row, 6, 6);
  }
  put_string_at(e.column, row, e.altLabel[0] ? e.altLabel : e.label);
}

void set_auto_reading(bool on) {
  g_autoReading = on ? 1 : 0;
  speech_set_auto_reading(on);
}

void let_auto_reading_run_out() { g_autoReading = 0; }

KeyCode read_key(int autoFilter, int context) {
  // With autoFilter 0 automatic reading is suspended for this call only.
  bool reading = autoFilter != 0 && g_autoReading != 0;

  // A result shown since the last key stands until the next one.
  keep_result_shown();
  KeyCode key = wait_for_key(reading);
  if (key != 0) {
    take_result_off();
    speech_key_came();
  }
  const ShiftState shift = key != 0 ? read_shift_state() : 0;

  if (key >= KEY_SHIFT_F1 && key <= KEY_SHIFT_F10) key = (key & 0x0FFF) | 0x6000;
  int flipped = 0;
  if (key != 0) key = translate_panel_key(key, context, &flipped);
  if (reading) {
    key = filter_auto_reading(key);
    // A function key the filter swallows does nothing, so its field keeps its look.
    if (key == 0 && flipped != 0) flip_field(flipped);
  }

  g_shiftDown = (shift & SHIFT_KEY_BIT) ? 1 : 0;

  // An end that let the last line run out reaches speech here, once the user has pressed
  // a key.
  if (autoFilter != 0) speech_set_auto_reading(g_autoReading != 0);
  return key;
}
