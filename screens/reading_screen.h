// The reading screen: one message, its title on row 3 and its body lines from row 5,
// with an underline on the current line, which is spoken each time it changes. TAB
// switches to stepping through the current line character by character (each character
// spoken); automatic reading speaks line after line and goes on into the next message.
// DEL switches the alternative line mode (20 lines) on and off for the rest of the run.
// I speaks where the user is: the message and the line ("4件中2件目 10行中3行目"), then the
// line. A clip names its file on the result row, a reply command that could not run or
// failed says so there; with TNL_SPEAK_KEYS a key that does nothing says its name.
// Each message it shows is marked read as TNL_READ_WHEN says (screens/read_rule.h): when
// it opens, when the page with its last line is drawn, or when automatic reading has
// spoken that line to its end.
#pragma once

#include <cstdint>

#include "console/key_codes.h"

// Shows message i until a key ends it and returns that key:
//   KEY_ROLL_UP / KEY_RIGHT: go to the next message;
//   KEY_ROLL_DOWN / KEY_LEFT: go to the previous message;
//   KEY_ESC / KEY_RETURN: back to the title list (to the editor with
//   g_commandRequest EDITOR_REQUESTED);
//   0: quit the viewer.
// speak_flag 0 keeps the first line silent when the screen opens.
KeyCode run_reading_screen(uint32_t i, int speak_flag);

// The same, going on with the search of the title list: / asks for a text and goes to
// the next line that holds it, in this message and then in the following ones (which it
// opens); N and SHIFT+N search again forward and back. The text found is shown in
// reverse until the next key, and the line is spoken with where it is (the message and
// the line, "4件中2件目 10行中3行目"), then the title when the search opened another
// message, then the line.
struct LogSearch;
struct ReadingVisit {
  uint32_t message = 0;  // in: the message to show; out: the one shown at the end
  int speak_flag = 1;
  LogSearch* search = nullptr;  // none: the screen searches on its own
};
KeyCode run_reading_screen(ReadingVisit& visit);

// Draws body lines from `start` on rows 5 to g_screenLines - 2 (clearing the rows below
// the last line) and returns the index after the last line drawn.
int draw_body_page(int start);

// Speaks the character of body line `line` at byte position p, stepped onto a character
// boundary in direction d (+1, -1 or 0) when p is a second byte, and returns its
// position. At the end of the line the empty text is spoken.
int speak_char_at(int line, int p, int d);

// A key that came while the message is read aloud, as the screen's key table says it
// acts then (screenkit/auto_reading.h): the key itself, 0 for a key dropped (the reading
// goes on with the next line) or KEY_AUTO_STOP; some keys stop the reading first.
KeyCode take_key_while_reading(KeyCode key);

// Logs other than LOG_NIFTY and LOG_LYRIC: rows 2 to L cleared and a box over rows 2-4;
// LOG_NIFTY and LOG_LYRIC: rows L - 1 and L cleared. Then the panel.
void draw_reading_frame();
