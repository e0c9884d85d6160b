// The result row: one short message that tells the user what an action came to ("クリップ
// tanlog.003", a reply command that could not run, the end of the log), on the row above
// the panel (row g_screenLines - 1, over the bottom of the frame) from column 3, and spoken
// as it is shown. The next key takes it away and gives the row back as it was.
//
// read_key keeps it up: before it waits it draws the message again if a screen drawn
// meanwhile has covered it, and when a key comes it takes the message off. A message
// shown while another stands replaces it. Texts are Shift-JIS; a long one is cut to the
// row.
#pragma once

#include <string>

// How a message is heard.
enum class ResultVoice {
  CUT,     // it cuts what is being spoken, like every move
  FOLLOW,  // it follows the text being spoken (a last line heard to its end)
  SILENT,  // shown only (speech itself is what the message is about)
};

void show_result(const std::string& sjis, ResultVoice voice = ResultVoice::CUT);
// The message standing, "" when there is none.
const std::string& shown_result();

// For read_key: before waiting, the message back on its row if it was covered; after a
// key, the message off and the row as it was under it (unless a screen has been drawn over
// it since, which then stays).
void keep_result_shown();
void take_result_off();

// No message, and nothing remembered of a row (start-up, tests).
void reset_result_row();
