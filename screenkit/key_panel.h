// The function-key panel on the last line and the viewer's one way to read a key.
//
// Ten fields stand for f1 to f10. A function key that has a field is turned into the
// letter key that does the same thing (f1 -> F, f9 -> P, f10 -> Q; f2 stays f2), so the
// screens handle only that key; the field flips between its normal and pressed
// look on each accepted press. Fields are numbered 1-10 like their keys, and every function
// here takes that number. PANEL_SPEECH is the speech switch: pressed means "VDM Of", and
// g_vdmStop follows it whenever it changes (an accepted f2, or set_panel_pressed).
//
// read_key(autoFilter, context) waits for a key, keeping the clock current (drawn before
// the screen is shown). With autoFilter 0 automatic reading is suspended for the call.
// With autoFilter 1 and g_autoReading set it waits only for the line being spoken
// (screenkit/auto_reading.h): 0 once it has been spoken, or the key that cut the wait
// short, which the reading screen then takes by its key table's WhileReading field. Every
// look at the keyboard also follows the speech server (screenkit/speech_notice.h): one that
// goes away stops automatic reading, and the call then waits for a real key instead of the
// line. The result row (screenkit/result_row.h) is kept up while read_key waits and taken
// off by the key that comes; the key also cuts what speech is saying next
// (speech_key_came).
#pragma once

#include <cstdint>

#include "console/key_codes.h"

constexpr int PANEL_ENTRIES = 10;
constexpr int PANEL_FILE = 1;    // f1: to the file selection
constexpr int PANEL_SPEECH = 2;  // f2: the speech switch, pressed = speech off
constexpr int PANEL_CLIP = 9;    // f9: the clip, pressed while a clip is written
constexpr int PANEL_QUIT = 10;   // f10: quit

struct PanelEntry {
  const char* label = "";     // 6 characters, the normal look
  const char* altLabel = "";  // the pressed look when not empty, else label
  int column = 0;             // column of the label's first character
  // Letters drawn in the panel colour in graphic mode (0 = none); the panel drawing
  // colours them when the graphic screen is on.
  int hotColumn = 0;
  int hotWidth = 0;
  KeyCode letterKey = 0;    // what the function key becomes
  KeyCode functionKey = 0;  // the function key of this field; 0 = no key
  int pressed = 0;          // 0 normal look, 1 pressed look
  int inFileSelect = 0;     // accepted on the file selection screen
  int inTitleList = 0;      // accepted on the title list
  int inReading = 0;        // accepted on the reading screen
};

// Field f (1-10) is g_panel[f - 1]; outside this module use panel_entry(f).
extern PanelEntry g_panel[PANEL_ENTRIES];

// Field f (1-10) of the panel, and whether it shows its pressed look.
const PanelEntry& panel_entry(int field);
bool panel_pressed(int field);
// Sets the pressed state of field f without drawing it (for the speech field, g_vdmStop
// with it).
void set_panel_pressed(int field, bool pressed);

// The screen that reads a key: read_key's second argument, and the help text show_help
// gives for it.
enum KeyContext : int {
  KEY_CONTEXT_FILE_SELECT = 0,
  KEY_CONTEXT_TITLE_LIST = 1,
  KEY_CONTEXT_READING = 2,
  KEY_CONTEXT_HELP = 3,    // accepts every field
  KEY_CONTEXT_PROMPT = 4,  // a text being typed: the fields of the file selection (f2)
};

// What read_key leaves about the key it returned; the clip key reads it (SHIFT+P
// appends).
extern int g_shiftDown;  // 1 when SHIFT was held with the key returned

// Draws field f (1-10) on row g_screenLines in its current look.
void draw_panel_entry(int field);
// All ten fields in their current looks.
void draw_panel();
// Normal look: the six cells in g_funcColour, then the label.
void draw_panel_up(int field);
// Pressed look: the six cells yellow, reversed and blinking, then altLabel (or label).
void draw_panel_down(int field);

// Everything this module owns back to its start-up state: every field normal, no key read
// yet.
// Start-up then sets the speech field from g_vdmStop.
void reset_panel();

KeyCode read_key(int autoFilter, int context);

// The panel field the last key read_key returned flipped (an accepted function key), 0
// for none: a key that then does nothing flips it back with flip_field.
int field_flipped_by_last_key();
// Says how the speech switch stands ("読み上げ オン" or "読み上げ オフ"), the texts the screen
// says next following it; f2 says it wherever it is pressed.
void say_speech_switch();
// Field f between its normal and its pressed look, drawn.
void flip_field(int field);
