// The search prompt: one line on the message row (the row above the panel) where the
// user types a search text, in any script the terminal or the window's input method
// types (console/keyboard.h text input).
//
// Keys: a character is put in at the cursor (and spoken); BS takes the character before
// the cursor away, DEL the one under it; ← → move by a character, HOME/CLR and End (HELP)
// to either end; ↑ and ↓ step through the texts searched lately (SearchTexts, spoken);
// RETURN searches, ESC gives up. Function keys other than f2 (the speech switch) beep.
// The row is given back as it was when the prompt closes.
//
// The text is converted to Shift-JIS: a character Shift-JIS has not is named on the
// result row ("検索できない文字 U+1F600") and nothing is searched. A text searched is
// remembered in the SearchTexts.
#pragma once

#include <string>

#include "screenkit/search_texts.h"
#include "text/search_text.h"

enum class PromptEnd {
  SEARCH,     // a text to search for is in *out
  EMPTY,      // RETURN on an empty text
  CANCELLED,  // ESC
  REFUSED,    // the text cannot be searched for; the result row says why
};

// Opens the prompt after `label` (Shift-JIS, e.g. "検索:"), which is also spoken.
// *typed (when given) receives the text as typed, in UTF-8.
PromptEnd ask_search_text(SearchTexts& texts, const std::string& label, SearchText* out,
                          std::string* typed = nullptr);

// The Unicode character `c` as UTF-8 ("" for no character).
std::string utf8_of(char32_t c);
