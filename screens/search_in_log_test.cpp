#include "screens/search_in_log.h"

#include <algorithm>
#include <gtest/gtest.h>

#include "console/text_grid.h"
#include "screens/reading_screen.h"
#include "screens/title_list.h"
#include "tests/screen_fixture.h"

namespace {

// 30 messages "title N" of three lines; "needle" stands in the bodies of 5, 12 and 25
// (line 2) and in the title of 20.
std::vector<TestMessage> needle_log() {
  std::vector<TestMessage> messages;
  for (int n = 0; n < 30; ++n) {
    TestMessage m{n == 20 ? "title 20 Needle" : "title " + std::to_string(n),
                  {"line 0 of " + std::to_string(n), "line 1", "line 2"}};
    if (n == 5 || n == 12 || n == 25) m.lines[2] = "the needle of " + std::to_string(n);
    messages.push_back(m);
  }
  return messages;
}

// Whether `spoken` holds `wanted` in this order (not necessarily one after the other).
bool in_order(const std::vector<std::string>& spoken, const std::vector<std::string>& wanted) {
  auto at = spoken.begin();
  for (const std::string& w : wanted) {
    at = std::find(at, spoken.end(), w);
    if (at == spoken.end()) return false;
    ++at;
  }
  return true;
}

std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += t + " | ";
  return out;
}

constexpr KeyCode KEY_N = 0x2E6E, KEY_SHIFT_N = 0x2E4E, KEY_L = 0x256C;

// / finds the next message whose title or body holds the text, N goes on, at the end the
// result row says so, and the next N goes round; SHIFT+N goes back. Each message found is
// spoken: where it is, its title, the line that holds it.
TEST(SearchInLog, TitleListSearchesForwardBackAndRound) {
  ScreenFixture f;
  const std::string speech = f.use_speech_log();
  f.open_awatalk(needle_log());
  draw_main_screen();
  f.console().add_keys({KEY_SLASH});
  f.console().add_text("NEEDLE");
  f.console().add_keys(
      {KEY_RETURN, KEY_N, KEY_N, KEY_N, KEY_N, KEY_N, KEY_SHIFT_N, KEY_SHIFT_N, KEY_ESC});
  LogSearch search;
  EXPECT_EQ(run_title_list(search), KEY_ESC);
  // 5, 12, 20, 25, the end, round to 5; back: the start, round to 25.
  EXPECT_EQ(g_savedTitle, 25u);
  const std::vector<std::string> spoken = spoken_texts(speech);
  EXPECT_TRUE(in_order(
      spoken, {"30件中6件目", "未読 Subject: title 5", "the needle of 5", "30件中13件目",
               "未読 Subject: title 12", "30件中21件目", "未読 Subject: title 20 Needle",
               "30件中26件目", "ログの終わりまで見つかりません", "先頭から検索 30件中6件目",
               "ログの先頭まで見つかりません", "終わりから検索 30件中26件目"}))
      << joined(spoken);
  EXPECT_EQ(search.texts.texts.front(), "NEEDLE");
}

// A text found nowhere: said at the end, then "見つかりません"; the bar stays.
TEST(SearchInLog, TextFoundNowhere) {
  ScreenFixture f;
  f.open_awatalk(needle_log());
  g_savedTitle = 3;
  draw_main_screen();
  SnapshotConsole shots(f.console());
  draw_main_screen();
  f.console().add_keys({KEY_SLASH});
  f.console().add_text("haystack");
  f.console().add_keys({KEY_RETURN, KEY_N, KEY_ESC});
  LogSearch search;
  run_title_list(search);
  EXPECT_EQ(g_savedTitle, 3u);
  std::string all;
  for (const std::string& shot : shots.snapshots()) all += snapshot_row(shot, g_screenLines - 1);
  EXPECT_NE(all.find("ログの終わりまで見つかりません"), std::string::npos);
  EXPECT_NE(all.find("見つかりません"), std::string::npos);
}

// L lists only the titles holding a text, with its count on the result row; the limited
// list moves and opens as the full one does; L with an empty text lists all again.
TEST(SearchInLog, LimitedListAndBack) {
  ScreenFixture f;
  f.open_awatalk(needle_log());
  draw_main_screen();
  SnapshotConsole shots(f.console());
  draw_main_screen();
  f.console().add_keys({KEY_L});
  f.console().add_text("title 1");
  f.console().add_keys({KEY_RETURN, HEADLESS_NO_KEY, KEY_DOWN, KEY_DOWN, KEY_L, KEY_RETURN,
                        HEADLESS_NO_KEY, KEY_ESC});
  LogSearch search;
  run_title_list(search);
  // title 1 and titles 10 to 19: the bar went down twice, to title 11.
  EXPECT_EQ(g_savedTitle, 11u);
  const std::vector<std::string>& s = shots.snapshots();
  auto shot_with = [&](const std::string& text) {
    for (const std::string& shot : s)
      if (snapshot_row(shot, g_screenLines - 1).find(" " + text + " ") != std::string::npos)
        return shot;
    return std::string();
  };
  const std::string limited = shot_with("11件 (全30件)");
  ASSERT_FALSE(limited.empty());
  EXPECT_NE(snapshot_row(limited, 5).find("title 1 "), std::string::npos)
      << snapshot_row(limited, 5);
  EXPECT_NE(snapshot_row(limited, 6).find("title 10"), std::string::npos);
  EXPECT_NE(snapshot_row(limited, 15).find("title 19"), std::string::npos);
  EXPECT_EQ(snapshot_row(limited, 16).find("title"), std::string::npos);
  const std::string all = shot_with("全30件");
  ASSERT_FALSE(all.empty());
  EXPECT_NE(snapshot_row(all, 5).find("title 11"), std::string::npos) << snapshot_row(all, 5);
  EXPECT_NE(snapshot_row(all, 6).find("Subject: title 12"), std::string::npos);
}

// A backend that records, at each look for keys, the text of the cells shown in reverse
// on the body rows, with their row.
class ReverseCells final : public ScreenBackend {
 public:
  explicit ReverseCells(HeadlessConsole& inner) : inner_(inner) { install_screen_backend(this); }
  ~ReverseCells() override { install_screen_backend(&inner_); }
  std::vector<std::string> looks;
  std::vector<std::string> underlines;  // the rows underlined (the current line) at each look
  int rows() const override { return inner_.rows(); }
  void present() override { inner_.present(); }
  void read_keys(int timeout_ms, std::vector<KeyEvent>& keys) override {
    std::string seen, underlined;
    for (int row = 5; row <= g_screenLines - 2; ++row) {
      const std::string text = inner_.row_text(row);
      for (int column = 1; column <= TEXT_COLUMNS; ++column) {
        if (attr_at(column, row) & ATTR_REVERSE)
          seen += std::to_string(row) + ":" + text.substr(static_cast<size_t>(column - 1), 1);
        if (column == 1 && (attr_at(column, row) & ATTR_UNDERLINE))
          underlined += std::to_string(row) + " ";
      }
    }
    looks.push_back(seen);
    underlines.push_back(underlined);
    inner_.read_keys(timeout_ms, keys);
  }
  int poll_interval_ms() const override { return 0; }
  void discard_input() override {}
  void ring_bell() override {}
  void suspend() override {}
  void resume() override {}

 private:
  HeadlessConsole& inner_;
};

// In a message, / goes to the next line holding the text, in this message and then in the
// following ones, which it opens; the text found is in reverse until the next key, and the
// line is spoken with where it is, after the title of a message opened.
TEST(SearchInLog, ReadingScreenFindsLinesOnIntoLaterMessages) {
  ScreenFixture f;
  const std::string speech = f.use_speech_log();
  f.open_awatalk(needle_log());
  draw_main_screen();
  ReverseCells cells(f.console());
  draw_main_screen();
  f.console().add_keys({KEY_SLASH});
  f.console().add_text("ｎｅｅｄｌｅ");  // full-width letters find the ASCII word
  f.console().add_keys({KEY_RETURN, KEY_N, KEY_SHIFT_N, KEY_ESC});
  LogSearch search;
  ReadingVisit visit{.message = 0, .speak_flag = 1, .search = &search};
  EXPECT_EQ(run_reading_screen(visit), KEY_ESC);
  EXPECT_EQ(visit.message, 5u);  // 5, then 12, then back to 5
  // The body's line 2 is row 7: "the needle of 5" has the word from column 5.
  bool marked = false;
  for (size_t k = 0; k < cells.looks.size(); ++k) {
    if (cells.looks[k] != "7:n7:e7:e7:d7:l7:e") continue;
    marked = true;
    EXPECT_EQ(cells.underlines[k], "7 ");  // the found line is the current line, alone
  }
  EXPECT_TRUE(marked);
  const std::vector<std::string> spoken = spoken_texts(speech);
  EXPECT_TRUE(in_order(spoken, {"30件中6件目 3行中3行目", "Subject: title 5", "the needle of 5",
                                "30件中13件目 3行中3行目", "Subject: title 12", "the needle of 12",
                                "30件中6件目 3行中3行目"}))
      << joined(spoken);
}

// Within one message N goes from line to line.
TEST(SearchInLog, ReadingScreenStepsThroughLinesOfOneMessage) {
  ScreenFixture f;
  f.open_awatalk({{"one", {"a word", "none", "word again", "words"}}, {"two", {"no"}}});
  draw_main_screen();
  f.console().add_keys({KEY_SLASH});
  f.console().add_text("word");
  f.console().add_keys({KEY_RETURN, KEY_N, KEY_N, KEY_N, KEY_ESC});
  const std::string speech = f.use_speech_log();
  LogSearch search;
  ReadingVisit visit{.message = 0, .speak_flag = 0, .search = &search};
  run_reading_screen(visit);
  EXPECT_EQ(visit.message, 0u);
  const std::vector<std::string> spoken = spoken_texts(speech);
  EXPECT_TRUE(in_order(
      spoken, {"2件中1件目 4行中3行目", "word again", "2件中1件目 4行中4行目", "words",
               "ログの終わりまで見つかりません", "先頭から検索 2件中1件目 4行中1行目", "a word"}))
      << joined(spoken);
}

}  // namespace
