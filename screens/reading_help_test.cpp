// The help window over the reading screen in the 20-line mode, cell by cell against the
// window of the 25-line screen.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "console/text_grid.h"
#include "screenkit/help_window.h"
#include "screens/reading_screen.h"
#include "tests/screen_fixture.h"

namespace {

// A backend in front of the fixture's console that keeps, at each look for a key, the
// shown rows as text and as cells.
class LooksAtEachWait final : public ConsoleInFront {
 public:
  struct Look {
    std::string text;             // the shown rows as UTF-8, one per line
    std::vector<TextCell> cells;  // the shown rows
  };

  using ConsoleInFront::ConsoleInFront;

  // The first look showing the help window, and the looks just before and after it.
  const Look& with_help() const { return looks_.at(first_with_help()); }
  const Look& before_help() const { return looks_.at(first_with_help() - 1); }
  const Look& after_help() const { return looks_.at(first_with_help() + 1); }

  void read_keys(int timeout_ms, std::vector<KeyEvent>& keys) override {
    Look look{inner_.screen_text(), {}};
    const TextCell* c = text_cells();
    look.cells.assign(c, c + shown_text_rows() * TEXT_COLUMNS);
    looks_.push_back(std::move(look));
    ConsoleInFront::read_keys(timeout_ms, keys);
  }

 private:
  size_t first_with_help() const {
    for (size_t i = 1; i < looks_.size(); ++i)
      if (looks_[i].text.find("Help Window") != std::string::npos) return i;
    return looks_.size();
  }
  std::vector<Look> looks_;
};

const TextCell& cell(const std::vector<TextCell>& cells, int column, int row) {
  return cells.at(static_cast<size_t>((row - 1) * TEXT_COLUMNS + column - 1));
}

// HELP on the reading screen of a 30-line message, in the 20-line mode when `alt` (DEL
// first); ESC closes the window, ESC leaves the screen.
void help_on_reading_screen(ScreenFixture& f, bool alt) {
  g_vdmStop = 1;  // nothing is read aloud between the keys
  f.open_numbered(1, 30);
  if (alt) f.console().add_keys({KEY_DEL});
  f.console().add_keys({KEY_HELP, KEY_ESC, KEY_ESC});
  run_reading_screen(0, 1);
}

// In the 20-line mode the window moves up to rows 5-18: cell for cell it is the window of
// the 25-line screen (rows 10-23), with every line and both edges; every cell around it,
// the body's bottom border and the panel on rows 19 and 20 among them, is as it was; and
// closing the window gives the screen back.
TEST(ReadingHelp, TwentyLineModeShowsTheWholeWindowAboveThePanel) {
  std::vector<TextCell> reference;
  {
    ScreenFixture f;
    LooksAtEachWait looks(f.console());
    help_on_reading_screen(f, false);
    reference = looks.with_help().cells;
    ASSERT_EQ(reference.size(), 25u * TEXT_COLUMNS);
  }
  ScreenFixture f;
  LooksAtEachWait looks(f.console());
  help_on_reading_screen(f, true);
  const std::vector<TextCell>& before = looks.before_help().cells;
  const std::vector<TextCell>& shown = looks.with_help().cells;
  ASSERT_EQ(before.size(), 20u * TEXT_COLUMNS);
  ASSERT_EQ(shown.size(), 20u * TEXT_COLUMNS);
  for (int row = 1; row <= 20; ++row)
    for (int column = 1; column <= TEXT_COLUMNS; ++column) {
      SCOPED_TRACE(std::to_string(column) + "," + std::to_string(row));
      const bool in_window = column >= 18 && column <= 79 && row >= 5 && row <= 18;
      const TextCell& want =
          in_window ? cell(reference, column, row + 5) : cell(before, column, row);
      EXPECT_EQ(cell(shown, column, row).code, want.code);
      EXPECT_EQ(cell(shown, column, row).attr, want.attr);
    }

  // What the user sees there.
  const std::string& text = looks.with_help().text;
  // Columns 1-17 hold the message's lines; the window begins at byte 18 of each row.
  EXPECT_EQ(snapshot_row(text, 5).substr(18),
            "┌──────────────────────────────────────────────────────────┐");
  EXPECT_EQ(snapshot_row(text, 6).substr(18, 3 + 12), "│ Help Window");
  EXPECT_EQ(snapshot_row(text, 17).substr(18),
            "│ [TAB]    １文字読み/行読み切替                           │");
  EXPECT_EQ(snapshot_row(text, 18).substr(18),
            "└──────────────────────────────────────────────────────────┘");
  EXPECT_EQ(snapshot_row(text, 20), snapshot_row(looks.before_help().text, 20));
  EXPECT_EQ(snapshot_row(text, 20).substr(0, 12), "      File  ");

  EXPECT_EQ(looks.after_help().text, looks.before_help().text);
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(looks.after_help().cells[i].code, before[i].code) << i;
    EXPECT_EQ(looks.after_help().cells[i].attr, before[i].attr) << i;
  }
}

}  // namespace
