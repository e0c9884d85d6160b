#include "screens/title_list.h"

#include <cstdio>
#include <gtest/gtest.h>

#include "tests/screen_fixture.h"

namespace {

bool reversed(int column, int row) { return (attr_at(column, row) & ATTR_REVERSE) != 0; }

// The bar: reverse video over columns 2-79 of exactly one row of the page.
int bar_row() {
  int found = 0;
  for (int row = 5; row <= 23; ++row) {
    if (reversed(2, row)) {
      EXPECT_EQ(found, 0) << "a second bar on row " << row;
      EXPECT_TRUE(reversed(79, row));
      EXPECT_FALSE(reversed(1, row));
      EXPECT_FALSE(reversed(80, row));
      found = row;
    }
  }
  return found;
}

// A row of the numbered log: with read marks on (the default), "*" before a title not read.
std::string title_row(int n, const char* marks = "* ") {
  return "│" + std::string(marks) + "Subject: title " + std::to_string(n);
}

TEST(TitleList, OneTitleEveryMoveBeepsAndReturnOpensIt) {
  ScreenFixture f({KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_ROLL_UP, KEY_ROLL_DOWN, KEY_RETURN,
                   KEY_RIGHT, KEY_ESC, KEY_ESC});
  const std::string speech = f.use_speech_log();
  g_vdmStop = 1;  // no automatic reading
  f.open_numbered(1, 3);
  draw_main_screen();
  EXPECT_EQ(run_title_list(), KEY_ESC);
  EXPECT_EQ(f.console().bells(), 7);  // six moves, then the reading screen's right
  EXPECT_EQ(g_savedTitle, 0u);
  // Each beep says which end of the log it met; the message spoke its first line when it
  // opened, and nothing of its own when it reopened after the end.
  EXPECT_EQ(spoken_texts(speech),
            std::vector<std::string>({"ログの先頭", "ログの終わり", "ログの先頭", "ログの終わり",
                                      "ログの終わり", "ログの先頭", "line 0", "ログの終わり"}));
  EXPECT_EQ(f.console().end_escapes(), 0);
}

TEST(TitleList, PagingHundredTitlesOnTwentyFiveLines) {
  ScreenFixture f({KEY_RIGHT, KEY_ESC});
  f.open_numbered(100, 1);
  draw_main_screen();
  run_title_list();
  EXPECT_EQ(f.row(5), title_row(18) + std::string(59, ' ') + "│");
  EXPECT_EQ(f.row(23).substr(0, 22), title_row(36));
  EXPECT_EQ(bar_row(), 5);
  EXPECT_EQ(g_savedTitle, 18u);

  f.console().add_keys({KEY_LEFT, KEY_ESC});
  g_savedTitle = 18;
  run_title_list();
  EXPECT_EQ(f.row(5).substr(0, 21), title_row(0));
  EXPECT_EQ(f.row(23).substr(0, 22), title_row(18));
  EXPECT_EQ(bar_row(), 5);
  EXPECT_EQ(g_savedTitle, 0u);

  f.console().add_keys({KEY_LEFT, KEY_ESC});
  g_savedTitle = 30;
  run_title_list();
  EXPECT_EQ(g_savedTitle, 12u);
  EXPECT_EQ(f.row(5).substr(0, 22), title_row(12));
}

TEST(TitleList, PagingOnAFortyLineTerminal) {
  ScreenFixture f({KEY_ROLL_UP, KEY_ESC}, 40);
  f.open_numbered(100, 1);
  draw_main_screen();
  run_title_list();
  EXPECT_EQ(g_savedTitle, 33u);
  EXPECT_EQ(f.row(5).substr(0, 22), title_row(33));
  EXPECT_EQ(f.row(38).substr(0, 22), title_row(66));
  EXPECT_EQ(code_at(1, 39), BOX_BOTTOM_LEFT);
}

TEST(TitleList, LastPageAndMovesAtTheEnd) {
  ScreenFixture f(keys({repeat(KEY_ROLL_UP, 6), {KEY_ESC}}));
  f.open_numbered(100, 1);
  draw_main_screen();
  run_title_list();
  // Pages start at 18, 36, 54, 72, 90; the sixth ROLL UP beeps.
  EXPECT_EQ(f.console().bells(), 1);
  EXPECT_EQ(g_savedTitle, 90u);
  EXPECT_EQ(f.row(14).substr(0, 22), title_row(99));
  for (int row = 15; row <= 23; ++row) EXPECT_EQ(f.row(row), "│" + std::string(78, ' ') + "│");
}

TEST(TitleList, DownOnTheLastRowScrollsByOne) {
  ScreenFixture f(keys({repeat(KEY_DOWN, 19), {KEY_ESC}}));
  f.open_numbered(30, 1);
  draw_main_screen();
  run_title_list();
  EXPECT_EQ(g_savedTitle, 19u);
  EXPECT_EQ(f.row(5).substr(0, 21), title_row(1));
  EXPECT_EQ(f.row(23).substr(0, 22), title_row(19));
  EXPECT_EQ(bar_row(), 23);

  f.console().add_keys(keys({repeat(KEY_UP, 19), {KEY_ESC}}));
  run_title_list();  // from title 19 at the top of the page
  EXPECT_EQ(g_savedTitle, 0u);
  EXPECT_EQ(f.row(5).substr(0, 21), title_row(0));
  EXPECT_EQ(bar_row(), 5);
}

TEST(TitleList, BarMovesWithinThePageWithoutRedrawing) {
  ScreenFixture f({KEY_DOWN, KEY_DOWN, KEY_UP, KEY_SPACE, KEY_ESC});
  f.open_numbered(5, 1);
  draw_main_screen();
  run_title_list();
  // SPACE goes on to the next message not read, within the page as well.
  EXPECT_EQ(g_savedTitle, 2u);
  EXPECT_EQ(bar_row(), 7);
  // Underline and every other attribute of the other rows are untouched.
  for (int row : {5, 6, 8, 9}) EXPECT_EQ(attr_at(2, row), PLAIN_ATTR) << row;
}

// Rows below the final title are cleared down to row L - 1 for NIFTY and lyric logs and
// L - 2 for the others.
TEST(TitleList, RowsBelowTheLastTitleClearedByKind) {
  std::string nifty;
  for (int n = 0; n < 3; ++n) {
    char line[80];
    std::snprintf(line, sizeof line, "%05d/00000 PXA01234  name      title %d\r\nbody\r\n", n + 1,
                  n);
    nifty += line;
  }
  struct Case {
    int kind;
    int last_cleared;
  };
  for (const Case& c : {Case{LOG_NIFTY, 24}, Case{LOG_AWATALK, 23}}) {
    ScreenFixture f;
    if (c.kind == LOG_NIFTY)
      f.open_bytes(nifty, LOG_NIFTY);
    else
      f.open_numbered(3, 1);
    for (int row = 5; row <= 24; ++row) put_string_at(1, row, std::string(80, 'X').c_str());
    EXPECT_EQ(draw_title_page(2), 3u);
    const int x1 = c.kind == LOG_NIFTY ? 1 : 2;
    const int x2 = c.kind == LOG_NIFTY ? 80 : 79;
    for (int row = 6; row <= 24; ++row) {
      const bool cleared = row <= c.last_cleared;
      EXPECT_EQ(code_at(x1, row), cleared ? ' ' : 'X') << "kind " << c.kind << " row " << row;
      EXPECT_EQ(code_at(x2, row), cleared ? ' ' : 'X') << "kind " << c.kind << " row " << row;
    }
    EXPECT_EQ(code_at(1, 10), c.kind == LOG_NIFTY ? ' ' : 'X');
  }
}

TEST(TitleList, SavedLastTitleOpensAPageOfItAlone) {
  ScreenFixture f({KEY_ESC});
  f.open_numbered(40, 1);
  draw_main_screen();
  g_savedTitle = 39;
  run_title_list();
  EXPECT_EQ(f.row(5).substr(0, 22), title_row(39));
  EXPECT_EQ(f.row(6), "│" + std::string(78, ' ') + "│");
  EXPECT_EQ(bar_row(), 5);
}

TEST(TitleList, NextMessagePastThePageShowsAPageFromTheCursor) {
  ScreenFixture f(keys({repeat(KEY_DOWN, 18), {KEY_RETURN, KEY_RIGHT, KEY_ESC, KEY_ESC}}));
  const std::string speech = f.use_speech_log();
  g_vdmStop = 1;
  f.open_numbered(25, 2);
  draw_main_screen();
  run_title_list();
  EXPECT_EQ(g_savedTitle, 19u);
  EXPECT_EQ(f.row(5).substr(0, 22), title_row(19, "  "));  // read now
  EXPECT_EQ(bar_row(), 5);
  EXPECT_EQ(spoken_texts(speech),
            std::vector<std::string>({"line 0", "たいとる:", "未読 Subject: title 19", "line 0"}));
}

TEST(TitleList, AutomaticReadingGoesOnIntoTheFollowingMessages) {
  ScreenFixture f({KEY_DOWN, KEY_RETURN});
  const std::string speech = f.use_speech_log();
  f.open_numbered(4, 2);
  draw_main_screen();
  EXPECT_EQ(run_title_list(), KEY_ESC);
  EXPECT_EQ(spoken_texts(speech),
            std::vector<std::string>({"line 0", "line 1", "たいとる:", "未読 Subject: title 2",
                                      "line 0", "line 1", "たいとる:", "未読 Subject: title 3",
                                      "line 0", "line 1", "ログの終わり"}));
  EXPECT_EQ(g_savedTitle, 3u);
  EXPECT_EQ(g_autoReading, 0);
  EXPECT_EQ(f.console().bells(), 1);  // no message after the last
}

TEST(TitleList, QuitInTheReadingScreenLeavesTheList) {
  ScreenFixture f({KEY_RETURN, 0x1071});
  f.open_numbered(3, 2);
  draw_main_screen();
  EXPECT_EQ(run_title_list(), KEY_ESC);
  EXPECT_EQ(f.console().end_escapes(), 0);
}

TEST(TitleList, FileKeysLeaveWithTheirCode) {
  for (KeyCode key : {KeyCode{0x2066}, KeyCode{0x2046}, KEY_F1}) {
    ScreenFixture f({key});
    f.open_numbered(3, 1);
    draw_main_screen();
    EXPECT_EQ(run_title_list(), 0x2066 == key || key == KEY_F1 ? 0x2066 : key);
    EXPECT_EQ(f.console().end_escapes(), 0);
  }
}

TEST(TitleList, F2SetsTheSpeechSwitchAndHelpOnlyShowsHelp) {
  ScreenFixture f({KEY_F2, KEY_HELP, KEY_RETURN, KEY_ESC});
  f.open_numbered(3, 1);
  draw_main_screen();
  run_title_list();
  EXPECT_EQ(g_vdmStop, 1);
  EXPECT_EQ(g_savedTitle, 0u);  // RETURN only closed the help window
  EXPECT_EQ(f.console().end_escapes(), 0);
}

}  // namespace

namespace {

// A title longer than its row is cut to the row: it never runs into the frame, the rows
// below the page or the panel.
TEST(TitleList, LongTitlesStayInTheirRow) {
  struct Case {
    int kind;
    int title_bytes;  // of the title text shown
  };
  for (const Case& c : {Case{LOG_AWATALK, 79}, Case{LOG_NIFTY, 200}}) {
    SCOPED_TRACE(c.kind);
    ScreenFixture f;
    f.use_speech_log();  // speech resident: NIFTY titles in their short form
    std::string bytes;
    for (int n = 0; n < 20; ++n) {
      const std::string title =
          n == 18 ? std::string(static_cast<size_t>(c.title_bytes), 'T') : "a title";
      if (c.kind == LOG_NIFTY) {
        char head[40];
        std::snprintf(head, sizeof head, "%05d/00000 PXA01234  name      ", n + 1);
        bytes += head + title + "\r\nbody\r\n";
      } else {
        bytes += "Subject: " + title.substr(0, title.size() - (n == 18 ? 9 : 0)) + "\r\nbody\r\n";
      }
    }
    f.open_bytes(bytes, c.kind);
    g_kind = c.kind;
    draw_main_screen();
    const std::string frame_row = f.row(24);
    const std::string panel_row = f.row(25);
    EXPECT_EQ(draw_title_page(0), 19u);
    const int last = c.kind == LOG_NIFTY ? 80 : 79;
    EXPECT_EQ(code_at(last, 23), 'T');
    if (c.kind != LOG_NIFTY) {
      EXPECT_EQ(code_at(80, 23), BOX_VERTICAL);
    }
    EXPECT_EQ(f.row(24), frame_row);
    EXPECT_EQ(f.row(25), panel_row);
  }
}

// I tells where the user is, in words ("4件中2件目"); nothing else is spoken on a move unless
// TNL_SPEAK_LIST asks for it, and then every move speaks the title under the bar.
TEST(TitleList, WhereTheUserIsAndTheTitlesSpokenOnEveryMove) {
  {
    ScreenFixture f({KEY_DOWN, 0x1769, KEY_DOWN, 0x1749, KEY_ESC});  // i, then I
    const std::string speech = f.use_speech_log();
    f.open_numbered(4, 2);
    run_title_list();
    EXPECT_EQ(spoken_texts(speech),
              (std::vector<std::string>{"4件中2件目 未読 4件", "4件中3件目 未読 4件"}));
  }
  {
    ScreenFixture f({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_UP, KEY_ESC});
    const std::string speech = f.use_speech_log();
    f.open_numbered(4, 2);
    g_speakList = 1;
    run_title_list();
    // The title under the bar when the list opens, then after each move; the beep at the
    // last title says the end of the log and repeats no title.
    EXPECT_EQ(spoken_texts(speech),
              (std::vector<std::string>{"未読 Subject: title 0", "未読 Subject: title 1",
                                        "未読 Subject: title 2", "未読 Subject: title 3",
                                        "ログの終わり", "未読 Subject: title 2"}));
  }
}

}  // namespace

namespace {

// Closing the help window says again where the user is and the title under the bar.
TEST(TitleList, ClosingTheHelpSaysWhereTheUserIs) {
  ScreenFixture f({KEY_DOWN, KEY_HELP, KEY_SPACE, KEY_ESC});
  const std::string speech = f.use_speech_log();
  g_vdmStop = 1;
  f.open_numbered(3, 2);
  draw_main_screen();
  EXPECT_EQ(run_title_list(), KEY_ESC);
  EXPECT_EQ(spoken_texts(speech),
            std::vector<std::string>({"3件中2件目", "未読 Subject: title 1"}));
}

}  // namespace

namespace {

// A says again what was last said: the position and the title, as they went.
TEST(TitleList, ASaysAgainWhatWasLastSaid) {
  ScreenFixture f({0x1769, 0x1D61, KEY_ESC});  // I, a
  const std::string speech = f.use_speech_log();
  g_vdmStop = 1;
  f.open_numbered(3, 2);
  draw_main_screen();
  EXPECT_EQ(run_title_list(), KEY_ESC);
  EXPECT_EQ(spoken_texts(speech),
            std::vector<std::string>({"3件中1件目 未読 3件", "3件中1件目 未読 3件"}));
}

}  // namespace

namespace {

// T shows the titles in thread order, replies indented under their parent, and says each
// title's place in its thread; U goes to the parent, J to the next thread; T again gives
// the file order back with the bar on the same message.
TEST(TitleList, ThreadOrderAndItsKeys) {
  ScreenFixture f({0x1474, KEY_DOWN, KEY_DOWN, 0x1675, 0x236A, 0x1474, KEY_ESC});  // t, u, j, t
  const std::string speech = f.use_speech_log();
  g_vdmStop = 1;
  g_speakList = 1;
  f.open_awatalk({{"first", {"x"}},
                  {"other", {"x"}},
                  {"Re: first", {"x"}},
                  {"Re:Re: first", {"x"}},
                  {"second", {"x"}}});
  draw_main_screen();
  EXPECT_EQ(run_title_list(), KEY_ESC);
  EXPECT_EQ(spoken_texts(speech),
            std::vector<std::string>({
                "未読 Subject: first",  // the list opens
                "スレッド順", "スレッド 3件", "未読 Subject: first", "返信 1段目",
                "未読 Subject: Re: first",                   // Down
                "返信 2段目", "未読 Subject: Re:Re: first",  // Down
                "返信 1段目", "未読 Subject: Re: first",     // U
                "スレッド 1件", "未読 Subject: other",       // J
                "ファイル順", "未読 Subject: other",         // T
            }));
  g_speakList = 0;
}

// In thread order a reply stands indented two columns a level under its parent.
TEST(TitleList, ThreadOrderRowsAreIndentedByDepth) {
  ScreenFixture f({0x1474, KEY_ESC});
  g_vdmStop = 1;
  f.open_awatalk(
      {{"first", {"x"}}, {"other", {"x"}}, {"Re: first", {"x"}}, {"Re:Re: first", {"x"}}});
  draw_main_screen();
  EXPECT_EQ(run_title_list(), KEY_ESC);
  // The marks stand before the indent.
  EXPECT_EQ(f.row(5).substr(0, 19), "│* Subject: first");
  EXPECT_EQ(f.row(6).substr(0, 25), "│*   Subject: Re: first");
  EXPECT_EQ(f.row(7).substr(0, 30), "│*     Subject: Re:Re: first");
  EXPECT_EQ(f.row(8).substr(0, 19), "│* Subject: other");
}

// TNL_THREADS 1: the list opens in thread order.
TEST(TitleList, ThreadOrderFromTheStartWithTheSetting) {
  ScreenFixture f({KEY_DOWN, KEY_ESC});
  const std::string speech = f.use_speech_log();
  g_vdmStop = 1;
  g_speakList = 1;
  g_threadOrder = 1;
  f.open_awatalk({{"first", {"x"}}, {"other", {"x"}}, {"Re: first", {"x"}}});
  draw_main_screen();
  EXPECT_EQ(run_title_list(), KEY_ESC);
  EXPECT_EQ(spoken_texts(speech),
            std::vector<std::string>(
                {"スレッド 2件", "未読 Subject: first", "返信 1段目", "未読 Subject: Re: first"}));
  g_speakList = 0;
  g_threadOrder = 0;
}

}  // namespace

namespace {

constexpr KeyCode KEY_B = 0x2D62, KEY_G = 0x2167, KEY_M = 0x2F6D, KEY_I = 0x1769;

// With read marks on: a message opened is read, a row not read starts with "*" and a
// flagged one has "!", "未読" is said before a title not read; SPACE goes to the next one
// not read, G to the next flagged, M and SHIFT+M mark a message or its thread, B flags,
// and I counts what is not read.
TEST(TitleList, ReadMarksAndTheirKeys) {
  ScreenFixture f;
  for (const KeyCode k : {KEY_RETURN, KEY_RETURN, KEY_SPACE, KEY_B, KEY_UP, KEY_G, KEY_UP, KEY_M})
    f.console().add_key(k, 0);
  f.console().add_key(0x2F4D, SHIFT_KEY_BIT);  // SHIFT+M
  for (const KeyCode k : {KEY_I, KEY_SPACE, KEY_SPACE, KEY_SPACE, KEY_ESC})
    f.console().add_key(k, 0);
  const std::string speech = f.use_speech_log();
  g_vdmStop = 1;
  g_speakList = 1;
  g_readMarks = 1;
  f.open_awatalk({{"first", {"x"}}, {"other", {"y"}}, {"Re: first", {"z"}}, {"second", {"w"}}});
  draw_main_screen();
  EXPECT_EQ(run_title_list(), KEY_ESC);
  EXPECT_EQ(spoken_texts(speech),
            std::vector<std::string>({
                "未読 Subject: first",  // the list opens
                "x", "Subject: first",  // RETURN, and back: read now
                "未読 Subject: other",  // SPACE
                "印を付けました",
                "Subject: first",          // UP
                "未読 Subject: other",     // G
                "Subject: first", "未読",  // UP, M
                "スレッド 2件 既読",       // SHIFT+M
                "4件中1件目 未読 2件",     // I
                "未読 Subject: other",     // SPACE
                "未読 Subject: second",    // SPACE, past the read reply
                "次の未読なし",            // SPACE at the end
            }));
  EXPECT_EQ(f.row(5).substr(0, 19), "│  Subject: first");
  EXPECT_EQ(f.row(6).substr(0, 19), "│*!Subject: other");
  EXPECT_EQ(f.row(7).substr(0, 23), "│  Subject: Re: first");
  EXPECT_EQ(f.row(8).substr(0, 20), "│* Subject: second");
  g_speakList = 0;
}

// Off, the keys of the marks do nothing and the rows stand as they were.
TEST(TitleList, ReadMarksOffLeaveTheRows) {
  ScreenFixture f({KEY_RETURN, KEY_RETURN, KEY_SPACE, KEY_M, KEY_ESC});
  g_vdmStop = 1;
  g_readMarks = 0;
  f.open_awatalk({{"first", {"x"}}, {"other", {"y"}}});
  draw_main_screen();
  EXPECT_EQ(run_title_list(), KEY_ESC);
  EXPECT_EQ(f.row(5).substr(0, 17), "│Subject: first");
  EXPECT_EQ(f.row(6).substr(0, 17), "│Subject: other");
  EXPECT_EQ(bar_row(), 5);
}

}  // namespace
