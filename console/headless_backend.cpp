/*
 * Plays scripted keys to the screen layer and turns the text grid back into UTF-8 rows. The add
 * functions append to one queue, which read_keys consumes from the front through next_. Row text
 * comes either from the live grid or from the copy that present takes, so drawing not yet
 * presented shows up only in the former.
 */
#include "console/headless_backend.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "console/cell_glyphs.h"
#include "console/key_sequences.h"
#include "console/keyboard.h"
#include "console/text_screen.h"
#include "text/utf8.h"

ShiftState natural_shift_state(KeyCode code) {
  if (code >= KEY_SHIFT_F1 && code <= KEY_SHIFT_F10 && (code & 0xFF) == 0) return SHIFT_KEY_BIT;
  unsigned ch = code & 0xFF;
  // Tested before the control range, since codes such as ESC (1Bh) lie below 20h and would
  // otherwise report CTRL.
  if (code == KEY_ESC || code == KEY_TAB || code == KEY_RETURN || code == KEY_BACKSPACE) return 0;
  if (ch >= 0x01 && ch < 0x20) return CTRL_KEY_BIT;
  if (ch >= 'A' && ch <= 'Z') return SHIFT_KEY_BIT;
  // The symbols typed with SHIFT on the keyboard: those of the digit row and of the
  // symbol keys.
  static constexpr char SHIFTED[] = "!\"#$%&'()=~|`{+*}<>?";
  for (const char* p = SHIFTED; *p; ++p) {
    if (ch == static_cast<unsigned char>(*p)) return SHIFT_KEY_BIT;
  }
  return 0;
}

HeadlessConsole::HeadlessConsole(const std::vector<KeyCode>& script, int rows)
    : rows_(rows < MIN_TEXT_ROWS ? MIN_TEXT_ROWS : rows) {
  add_keys(script);
  install_screen_backend(this);
}

HeadlessConsole::~HeadlessConsole() {
  // Another backend installed in the meantime stays in place.
  if (installed_screen_backend() == this) install_screen_backend(nullptr);
}

void HeadlessConsole::add_keys(const std::vector<KeyCode>& keys) {
  for (KeyCode k : keys) add_key(k, natural_shift_state(k));
}

void HeadlessConsole::add_key(KeyCode code, ShiftState shift) {
  script_.push_back(KeyEvent{code, shift});
}

void HeadlessConsole::add_text(const std::string& utf8) {
  std::string_view rest(utf8);
  while (!rest.empty()) {
    const DecodedKey d = decode_key_bytes(rest, true);
    if (d.has_key) script_.push_back(d.key);
    // A decoded length of 0 still drops one byte; otherwise the loop would never end.
    rest.remove_prefix(d.length == 0 ? 1 : d.length);
  }
}

void HeadlessConsole::read_keys(int timeout_ms, std::vector<KeyEvent>& keys) {
  // One key per look, as a user types: a flush between two reads discards nothing of
  // the script.
  if (next_ < script_.size()) {
    KeyEvent k = script_[next_++];
    // The entry is used up even when it delivers nothing, so the caller sees one empty look.
    if (k.code != HEADLESS_NO_KEY) keys.push_back(k);
    return;
  }
  if (timeout_ms <= 0) return;
  // The count is never reset, even by keys added later: wait 1000 past the end still gets ESC,
  // wait 1001 aborts.
  if (++end_escapes_ > HEADLESS_END_LIMIT) {
    std::fprintf(stderr,
                 "headless console: the key script ended %d waits ago and the screen still "
                 "waits for keys\n",
                 HEADLESS_END_LIMIT);
    std::abort();
  }
  keys.push_back(KeyEvent{KEY_ESC, 0});
}

namespace {

std::string text_of_row(const TextCell* cells) {
  std::string out;
  if (!cells) return out;
  for_each_row_glyph(cells, [&out](const RowGlyph& g) {
    if (g.attr & ATTR_VISIBLE) {
      utf8_append(out, g.ch);
    } else {
      // A hidden double-byte character becomes two spaces, which keeps later columns aligned.
      out.append(static_cast<size_t>(g.cells), ' ');
    }
  });
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

std::string HeadlessConsole::row_text(int row) const { return text_of_row(text_cell(1, row)); }

void HeadlessConsole::present() {
  ++presentations_;
  const TextCell* cells = text_cells();
  shown_.assign(cells, cells + static_cast<size_t>(text_grid_rows()) * TEXT_COLUMNS);
}

std::string HeadlessConsole::shown_row_text(int row) const {
  const size_t start = static_cast<size_t>(row - 1) * TEXT_COLUMNS;
  // For row 0 the unsigned start wraps, so row is checked first. With 25 rows of 80 cells, row 25
  // ends exactly at 2000 and passes; row 26 gives "".
  if (row < 1 || start + TEXT_COLUMNS > shown_.size()) return "";
  return text_of_row(shown_.data() + start);
}

std::string HeadlessConsole::screen_text() const {
  std::string out;
  for (int row = 1; row <= get_text_lines(); ++row) out += row_text(row) + "\n";
  return out;
}
