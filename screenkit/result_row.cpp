#include "screenkit/result_row.h"

#include <vector>

#include "console/text_grid.h"
#include "console/text_screen.h"
#include "settings/display_mode.h"
#include "speech/speech.h"
#include "text/sjis.h"

namespace {

constexpr int FIRST_COLUMN = 3;
constexpr int LAST_COLUMN = 78;   // columns 1-2 and 79-80 keep the frame's corners
constexpr int RESULT_COLOUR = 6;  // yellow, like the help window's title row

// The message and the row it stands on: the cells it covers as they were, and as it
// wrote them, so that it can tell whether a screen has been drawn over it since.
struct ResultRow {
  std::string text;
  int row = 0;
  std::vector<TextCell> under;
  std::vector<TextCell> shown;
};

ResultRow& result() {
  static ResultRow r;
  return r;
}

std::vector<TextCell> cells_of_row(int row) {
  std::vector<TextCell> cells;
  for (int column = 1; column <= TEXT_COLUMNS; ++column) {
    const TextCell* c = text_cell(column, row);
    if (!c) return {};
    cells.push_back(*c);
  }
  return cells;
}

bool same_cells(const std::vector<TextCell>& a, const std::vector<TextCell>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].code != b[i].code || a[i].attr != b[i].attr) return false;
  return true;
}

bool row_holds_message(const ResultRow& r) {
  return r.row > 0 && !r.shown.empty() && same_cells(cells_of_row(r.row), r.shown);
}

// Every cell that still shows the message gets back what lay under it; a cell drawn over
// since keeps what was drawn, so that no piece of an old message is left standing.
void put_back_row(ResultRow& r) {
  if (r.row > 0 && r.shown.size() == r.under.size()) {
    for (int column = 1; column <= TEXT_COLUMNS; ++column) {
      TextCell* cell = text_cell(column, r.row);
      const size_t i = static_cast<size_t>(column - 1);
      if (cell && i < r.shown.size() && cell->code == r.shown[i].code &&
          cell->attr == r.shown[i].attr)
        *cell = r.under[i];
    }
  }
  r.row = 0;
  r.under.clear();
  r.shown.clear();
}

void put_on_row(ResultRow& r) {
  r.row = g_screenLines - 1;
  r.under = cells_of_row(r.row);
  if (r.under.empty()) {
    r.row = 0;
    return;
  }
  std::string text = " " + r.text + " ";
  text.resize(sjis_prefix_length(text, LAST_COLUMN - FIRST_COLUMN + 1));
  const int last = FIRST_COLUMN + static_cast<int>(text.size()) - 1;
  // Blank first, so that nothing of the frame shows between the characters.
  clear_area(FIRST_COLUMN, r.row, last, r.row);
  fill_attributes(FIRST_COLUMN, r.row, last, r.row, RESULT_COLOUR, 0);
  put_string_at(FIRST_COLUMN, r.row, text.c_str());
  r.shown = cells_of_row(r.row);
}

}  // namespace

void show_result(const std::string& sjis, ResultVoice voice) {
  ResultRow& r = result();
  put_back_row(r);
  r.text = sjis;
  if (r.text.empty()) return;
  put_on_row(r);
  if (voice == ResultVoice::CUT) speak_result(r.text.c_str(), SPEECH_LEVEL_TEXT);
  if (voice == ResultVoice::FOLLOW) speak_after(r.text.c_str(), SPEECH_LEVEL_TEXT);
}

const std::string& shown_result() { return result().text; }

void keep_result_shown() {
  ResultRow& r = result();
  if (r.text.empty()) return;
  if (r.row == g_screenLines - 1 && row_holds_message(r)) return;
  // Covered by a screen drawn since, or the line count changed: the row as it is now is
  // what lies under the message.
  if (r.row != g_screenLines - 1) put_back_row(r);
  put_on_row(r);
}

void take_result_off() {
  ResultRow& r = result();
  if (r.text.empty()) return;
  put_back_row(r);
  r.text.clear();
}

void reset_result_row() { result() = ResultRow{}; }
