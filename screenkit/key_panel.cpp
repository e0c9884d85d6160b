#include "screenkit/key_panel.h"

#include "console/keyboard.h"
#include "console/text_screen.h"
#include "screenkit/auto_reading.h"
#include "screenkit/bevels.h"
#include "screenkit/clock_row.h"
#include "screenkit/result_row.h"
#include "screenkit/speech_notice.h"
#include "settings/display_mode.h"
#include "settings/settings.h"
#include "speech/speech.h"
#include "text/sjis.h"

int g_shiftDown = 0;

namespace {

// The field the last key read flipped, 0 for none.
int g_lastFlipped = 0;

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

// The one place a field's pressed state changes; the speech switch takes g_vdmStop along.
void store_pressed(int field, int pressed) {
  g_panel[field - 1].pressed = pressed;
  if (field == PANEL_SPEECH) g_vdmStop = pressed;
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
    // The reading screen says it once it has started or stopped its reading.
    if (i == PANEL_SPEECH && context != KEY_CONTEXT_READING) say_speech_switch();
  }
  return key;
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

}  // namespace

PanelEntry g_panel[PANEL_ENTRIES] = {
    INITIAL_PANEL[0], INITIAL_PANEL[1], INITIAL_PANEL[2], INITIAL_PANEL[3], INITIAL_PANEL[4],
    INITIAL_PANEL[5], INITIAL_PANEL[6], INITIAL_PANEL[7], INITIAL_PANEL[8], INITIAL_PANEL[9],
};

void reset_panel() {
  for (int i = 0; i < PANEL_ENTRIES; ++i) g_panel[i] = INITIAL_PANEL[i];
  g_shiftDown = 0;
  g_lastFlipped = 0;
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

int field_flipped_by_last_key() { return g_lastFlipped; }

void say_speech_switch() {
  speak_result(
      panel_pressed(PANEL_SPEECH) ? SJ("読み上げ オフ").c_str() : SJ("読み上げ オン").c_str(),
      SPEECH_LEVEL_TEXT);
}

void flip_field(int field) {
  store_pressed(field, g_panel[field - 1].pressed ^ 1);
  draw_panel_entry(field);
}

KeyCode read_key(int autoFilter, int context) {
  // With autoFilter 0 automatic reading is suspended for this call only.
  bool reading = autoFilter != 0 && g_autoReading != 0;

  // A result shown since the last key stands until the next one.
  keep_result_shown();
  KeyCode key = wait_for_key_or_line(reading);
  if (key != 0) {
    take_result_off();
    speech_key_came();
    auto_reading_key_came();
  }
  const ShiftState shift = key != 0 ? read_shift_state() : 0;

  if (key >= KEY_SHIFT_F1 && key <= KEY_SHIFT_F10) key = (key & 0x0FFF) | 0x6000;
  g_lastFlipped = 0;
  if (key != 0) key = translate_panel_key(key, context, &g_lastFlipped);
  g_shiftDown = (shift & SHIFT_KEY_BIT) ? 1 : 0;
  return key;
}
