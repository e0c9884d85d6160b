#include "screenkit/search_prompt.h"

#include <cstdio>
#include <vector>

#include "console/keyboard.h"
#include "console/text_grid.h"
#include "console/text_screen.h"
#include "screenkit/key_panel.h"
#include "screenkit/result_row.h"
#include "settings/display_mode.h"
#include "speech/speech.h"
#include "text/sjis.h"
#include "text/utf8.h"

namespace {

constexpr int FIRST_COLUMN = 3;
constexpr int LAST_COLUMN = 78;   // the frame's corners stay, as on the result row
constexpr int PROMPT_COLOUR = 6;  // yellow, like the result row

// The prompt while it is open: the text as characters, the cursor among them, and the
// row as it was under the prompt.
struct Prompt {
  std::string label;  // Shift-JIS
  std::vector<char32_t> text;
  size_t cursor = 0;       // characters before the cursor
  size_t first_shown = 0;  // first character shown (a long text scrolls)
  int recalled = -1;       // the searched text ↑ ↓ brought, -1 none
  int row = 0;
  std::vector<TextCell> under;
  int cursor_was_shown = 0;
  std::string echo;  // characters typed and not yet said (Shift-JIS)
};

// The lead byte gives the length n, and the mask 0xFF >> (n + 1) keeps its data bits; each further
// byte adds six. For あ (E3 81 82), 3 becomes 0xC1 and then 0x3042. A sequence cut off by the end
// of the string yields what was read so far, and a continuation byte in lead position counts as
// one character, so the loop moves on in any case.
std::vector<char32_t> characters_of(const std::string& utf8) {
  std::vector<char32_t> out;
  size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    const size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    char32_t c = n == 1 ? char32_t{b} : char32_t{b} & (char32_t{0xFF} >> (n + 1));
    for (size_t k = 1; k < n && i + k < utf8.size(); ++k)
      c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out.push_back(c);
    i += n;
  }
  return out;
}

std::string utf8_text(const std::vector<char32_t>& text) {
  std::string out;
  for (char32_t c : text) out += utf8_of(c);
  return out;
}

// How a character is shown: its Shift-JIS form, "?" when it has none.
std::string shown_char(char32_t c) { return utf8_to_sjis(utf8_of(c)); }

void save_row(Prompt& p) {
  // The row number is kept so that drawing and putting back use the same row throughout.
  p.row = g_screenLines - 1;
  p.under.clear();
  for (int column = 1; column <= TEXT_COLUMNS; ++column)
    if (const TextCell* c = text_cell(column, p.row)) p.under.push_back(*c);
}

void put_back_row(const Prompt& p) {
  for (int column = 1; column <= TEXT_COLUMNS && static_cast<size_t>(column) <= p.under.size();
       ++column)
    *text_cell(column, p.row) = p.under[static_cast<size_t>(column - 1)];
}

// Draws the label and as much of the text as fits, scrolled so the cursor is in view,
// and puts the terminal's cursor at the cursor.
void draw_prompt(Prompt& p) {
  // The label's byte count serves as its width, as Shift-JIS takes one byte per half-width cell
  // and two per full-width character. "検索:" is 5 bytes, so the text starts in column 10 and has
  // room for 68 cells.
  const int text_column = FIRST_COLUMN + 1 + static_cast<int>(p.label.size()) + 1;
  const int room = LAST_COLUMN - text_column;  // one cell stays for the cursor at the end
  // Scrolling is the least that brings the cursor into view: back to the cursor if it is left of
  // the view, else forward one character at a time. With 68 cells, the 35th full-width character
  // would need 70, so the first one scrolls out.
  if (p.cursor < p.first_shown) p.first_shown = p.cursor;
  auto width = [&](size_t from, size_t to) {
    int w = 0;
    for (size_t k = from; k < to; ++k) w += static_cast<int>(shown_char(p.text[k]).size());
    return w;
  };
  while (width(p.first_shown, p.cursor) > room) ++p.first_shown;
  std::string shown;
  size_t k = p.first_shown;
  int cursor_column = text_column;
  for (; k < p.text.size(); ++k) {
    if (k == p.cursor) cursor_column = text_column + static_cast<int>(shown.size());
    const std::string c = shown_char(p.text[k]);
    if (static_cast<int>(shown.size() + c.size()) > room) break;
    shown += c;
  }
  // Here k is the first character not drawn, or the end of the text. A cursor at or after it
  // stands just behind the drawn part, which the loop has not settled when the cursor is at the
  // end.
  if (p.cursor >= k) cursor_column = text_column + static_cast<int>(shown.size());
  clear_area(FIRST_COLUMN, p.row, LAST_COLUMN, p.row);
  fill_attributes(FIRST_COLUMN, p.row, LAST_COLUMN, p.row, PROMPT_COLOUR, 0);
  put_string_at(FIRST_COLUMN + 1, p.row, p.label.c_str());
  put_string_at(text_column, p.row, shown.c_str());
  move_cursor(cursor_column, p.row);
}

void say(const std::string& sjis) {
  if (!sjis.empty()) speak(sjis.c_str(), SPEECH_LEVEL_TEXT);
}

void insert_char(Prompt& p, char32_t c) {
  if (p.text.size() >= SEARCH_TEXT_MAX_CHARS) {
    beep();
    return;
  }
  p.text.insert(p.text.begin() + static_cast<long>(p.cursor), c);
  ++p.cursor;
  p.echo += shown_char(c);
}

// The characters typed are said together once no more of them come at once: a text an
// input method commits is heard whole, not only its last character. `more` tells that
// another key is already waiting.
void say_typed(Prompt& p, bool more) {
  if (p.echo.empty() || more) return;
  say(p.echo);
  p.echo.clear();
}

void delete_before(Prompt& p) {
  if (p.cursor == 0) {
    beep();
    return;
  }
  // The cursor steps back first so that it indexes the character to remove, which must be spoken
  // before it is erased. With "abc" and the cursor at 3, it moves to 2 and "c" goes.
  --p.cursor;
  say(shown_char(p.text[p.cursor]));
  p.text.erase(p.text.begin() + static_cast<long>(p.cursor));
}

void delete_under(Prompt& p) {
  if (p.cursor >= p.text.size()) {
    beep();
    return;
  }
  // The cursor keeps its index, so the following character slides under it.
  say(shown_char(p.text[p.cursor]));
  p.text.erase(p.text.begin() + static_cast<long>(p.cursor));
}

void move_by(Prompt& p, int d) {
  if ((d < 0 && p.cursor == 0) || (d > 0 && p.cursor >= p.text.size())) {
    beep();
    return;
  }
  p.cursor = d < 0 ? p.cursor - 1 : p.cursor + 1;
  // The character now under the cursor is spoken; at the end of the text there is none.
  if (p.cursor < p.text.size()) say(shown_char(p.text[p.cursor]));
}

// ↑ (older, d = +1) and ↓ (newer, d = -1) through the texts searched; below the newest
// the text is empty again.
void recall(Prompt& p, const SearchTexts& texts, int d) {
  // With two texts, ↑ goes from -1 to 0 and 1, and a third ↑ would give 2, so it beeps and changes
  // nothing. A successful step replaces whatever was typed, and editing a recalled text does not
  // move the position.
  const int next = p.recalled + d;
  if (next < -1 || next >= static_cast<int>(texts.texts.size())) {
    beep();
    return;
  }
  p.recalled = next;
  p.text =
      next < 0 ? std::vector<char32_t>{} : characters_of(texts.texts[static_cast<size_t>(next)]);
  p.cursor = p.text.size();
  p.first_shown = 0;
  say(utf8_to_sjis(utf8_text(p.text)));
}

// The reason a text cannot be searched for, for the result row.
std::string refusal_text(SearchTextError error, const std::string& bad) {
  if (error == SearchTextError::NO_SHIFT_JIS_FORM) {
    const std::vector<char32_t> c = characters_of(bad);
    char code[16] = "";
    // At least four hex digits are written, as in U+00E9; larger values take more, as in U+1F600.
    if (!c.empty()) std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c[0]));
    return SJ("検索できない文字 ") + code;
  }
  if (error == SearchTextError::TOO_LONG) return SJ("検索文字列が長すぎます");
  return SJ("検索できない文字列");
}

enum class Step { GO_ON, DONE };

}  // namespace

std::string utf8_of(char32_t c) {
  std::string out;
  if (c != 0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF)) utf8_append(out, c);
  return out;
}

PromptEnd ask_search_text(SearchTexts& texts, const std::string& label, SearchText* out,
                          std::string* typed) {
  Prompt p;
  p.label = label;
  take_result_off();
  save_row(p);
  p.cursor_was_shown = text_cursor_shown() ? 1 : 0;
  show_cursor(1);
  set_text_input(true);
  say(label);
  KeyCode key = 0;
  for (;;) {
    draw_prompt(p);
    if (!p.echo.empty()) say_typed(p, key_waiting(0));
    key = read_key(0, KEY_CONTEXT_PROMPT);
    const char32_t c = read_key_text();
    const bool typed_char = c != 0 && key != KEY_TAB && key != KEY_RETURN && key != KEY_ESC &&
                            key != KEY_BACKSPACE && key != KEY_DEL;
    // What was typed before a key that is no character is said before that key acts.
    if (!typed_char) say_typed(p, false);
    if (key == KEY_RETURN || key == KEY_ESC) break;
    switch (key) {
      case KEY_BACKSPACE: delete_before(p); break;
      case KEY_DEL: delete_under(p); break;
      case KEY_LEFT: move_by(p, -1); break;
      case KEY_RIGHT: move_by(p, +1); break;
      case KEY_HOME: p.cursor = 0; break;
      case KEY_HELP: p.cursor = p.text.size(); break;
      case KEY_UP: recall(p, texts, +1); break;
      case KEY_DOWN: recall(p, texts, -1); break;
      default:
        if (c != 0 && key != KEY_TAB) insert_char(p, c);
        break;
    }
  }
  set_text_input(false);
  put_back_row(p);
  show_cursor(p.cursor_was_shown);
  if (key == KEY_ESC) {
    say(SJ("検索取消"));
    return PromptEnd::CANCELLED;
  }
  const std::string utf8 = utf8_text(p.text);
  if (typed) *typed = utf8;
  if (utf8.empty()) return PromptEnd::EMPTY;
  std::string bad;
  const SearchTextError error = search_text_from_utf8(utf8, out, &bad);
  if (error != SearchTextError::NONE) {
    show_result(refusal_text(error, bad));
    return PromptEnd::REFUSED;
  }
  remember_search_text(texts, utf8);
  return PromptEnd::SEARCH;
}
