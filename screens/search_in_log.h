// Searching the open log from the screens: the text last searched for, the messages and
// the body lines that hold it, and what the result row says on the way.
//
// A search goes forward (N, and / itself) or backward (SHIFT+N) from where the user is.
// When none is left in that direction the result row says so ("ログの終わりまで見つかりま
// せん"); the next search the same way starts again from the other end ("先頭から検索"),
// and "見つかりません" when the text is nowhere. A limited title list (L) searches only
// the messages it shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screenkit/search_texts.h"
#include "text/search_text.h"

struct LogSearch {
  SearchTexts texts;  // the texts searched lately (the prompt's ↑ ↓)
  SearchText text;    // the text searched for
  bool has_text = false;
  int end_reached = 0;      // +1 / -1: the last search that way found none left
  bool went_round = false;  // the last search found one from the other end
  // The titles the list shows, in order, when it is limited (L); empty: every title.
  std::vector<uint32_t> shown;
  bool limited = false;
};

// How a search came out.
enum class SearchEnd { FOUND, AT_END, NOWHERE, FAILED };

// Messages after (direction +1) or before (-1) message `from` that hold the text, among
// those shown; past the end, as above. *found is the message, *line_number the line (as
// the title index counts them) of its first line that holds it.
SearchEnd find_message(LogSearch& search, uint32_t from, int direction, uint32_t* found,
                       uint64_t* line_number);

// Whether message i is among those the list shows.
bool message_shown(const LogSearch& search, uint32_t i);

// The first display line of the open body (g_bodyLines) from `from` on (direction +1), or
// before it going back (-1), that holds the text: its index and the match's byte offset and
// length; false when none does.
struct BodyMatch {
  int line = 0;
  size_t at = 0;
  size_t length = 0;
};
bool find_in_body(const SearchText& text, int from, int direction, BodyMatch* match);

// The first line of message i, its title included, that holds the text (Shift-JIS): the
// text of that line, "" when none does.
std::string first_line_holding(const SearchText& text, uint32_t i, bool* in_title);

// The result row's words for a search that found nothing more (AT_END, NOWHERE, FAILED)
// and for one that went round ("先頭から検索").
std::string search_end_text(SearchEnd end, int direction);
std::string search_wrapped_text(int direction);
