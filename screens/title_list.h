// The title list: the titles of the open log, one per row from row 5, with a reverse bar
// on the current title. RETURN opens the reading screen on it; when the reading screen
// ends asking for the next or previous message, the list moves on, announces the new
// title ("たいとる:" and the title, as two texts) and opens the reading screen again.
// I speaks where the user is ("4件中2件目": the second of four titles). With TNL_SPEAK_LIST
// the title under the bar is spoken on every move, and when the list is shown again. At
// either end of the log the beep sounds and the result row says "ログの終わり" or
// "ログの先頭". / asks for a text and puts the bar on the next message whose title or body
// holds it (spoken: where, the title, the line), N and SHIFT+N search again forward and
// back; L lists only the titles that hold a text (its count on the result row), and L
// with an empty text all of them again. With read marks on (TNL_READ_MARKS, the default),
// the reading screen marks a message read as TNL_READ_WHEN says (screens/read_rule.h), M
// whatever it says; a row starts with "*" for a message not read and "!" for a flagged
// one, and "未読" is said before the title of one not read. SPACE goes to the next
// message not read and G to the next flagged one (in the list's order), M marks the
// message read or not read (SHIFT+M its whole thread), B flags it or takes the flag off,
// and I also says how many are not read ("未読 3件").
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
// The same, going on with `search` (the text searched for, the texts searched lately, a
// limited list), which outlives the list: / N SHIFT+N search the log from the bar, L
// limits the list to the titles holding a text (screens/search_in_log.h).
struct LogSearch;
KeyCode run_title_list(LogSearch& search);
