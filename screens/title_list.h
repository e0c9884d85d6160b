// The title list: the titles of the open log, one per row from row 5, with a reverse bar
// on the current title. RETURN opens the reading screen on it; when the reading screen
// ends asking for the next or previous message, the list moves on, announces the new
// title ("たいとる:" and the title, as two texts) and opens the reading screen again.
// I speaks where the user is ("4件中2件目": the second of four titles). With TNL_SPEAK_LIST
// the title under the bar is spoken on every move, and when the list is shown again. At
// either end of the log the beep sounds and the result row says "ログの終わり" or
// "ログの先頭".
#pragma once

#include <cstdint>
#include <string>

#include "console/key_codes.h"

// Draws the titles from index `start` on rows 5 to g_screenLines - 2 (clearing the rows
// below the final title) and returns the index after the last title drawn.
uint32_t draw_title_page(uint32_t start);

// Runs the list from g_savedTitle (which must be below g_titleCount) until the user
// leaves it. Returns KEY_ESC to quit (or, with g_commandRequest EDITOR_REQUESTED, to run
// the editor), or a key whose scan code is SCAN_F (F, f1) to go to the file selection.
// The current title is left in g_savedTitle.
KeyCode run_title_list();

// The form of title texts on the screens: the short NIFTY form while speech is present,
// so that a listener hears the subject first; the full form otherwise.
int screen_title_form();
