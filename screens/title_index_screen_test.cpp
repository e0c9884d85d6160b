/*
 * Runs the title scan on small made-up logs and checks both what it draws and how it ends: 0 with
 * titles found, 1 with none, -1 after ESC.
 */
#include "screens/title_index_screen.h"

#include <gtest/gtest.h>

#include "tests/screen_fixture.h"

namespace {

TEST(BuildTitleIndex, ProgressBoxAndCounter) {
  ScreenFixture f;
  f.open_numbered(1234, 1);
  g_titleCount = 0;
  draw_main_screen();
  EXPECT_EQ(build_title_index(), 0);
  EXPECT_EQ(g_titleCount, 1234u);
  // Frame column 1 and 30 blanks put the box's left edge at column 32; its 18 columns end at 49.
  std::string left = "│" + std::string(30, ' ');
  EXPECT_EQ(f.row(10), left + "┌────────────────┐" + std::string(30, ' ') + "│");
  EXPECT_EQ(f.row(11), left + "│ タイトル検索中 │" + std::string(30, ' ') + "│");
  EXPECT_EQ(f.row(12), left + "│        1234    │" + std::string(30, ' ') + "│");
  EXPECT_EQ(f.row(13), left + "└────────────────┘" + std::string(30, ' ') + "│");
  EXPECT_EQ(attr_at(34, 11), 0xA1);  // INFO_DATA_COLOR 5
  EXPECT_EQ(attr_at(41, 12), PLAIN_ATTR);
  EXPECT_EQ(attr_at(32, 12), 0x81);  // the box in LINE_COLOR 4
}

TEST(BuildTitleIndex, CounterAfterTheFirstTitle) {
  ScreenFixture f;
  f.open_numbered(1, 1);
  EXPECT_EQ(build_title_index(), 0);
  EXPECT_EQ(code_at(38, 12), ' ');
  // The count is right-aligned in columns 39 to 44, so a single digit leaves five blanks before
  // it.
  for (int x = 39; x <= 43; ++x) EXPECT_EQ(code_at(x, 12), ' ');
  EXPECT_EQ(code_at(44, 12), '1');
}

TEST(BuildTitleIndex, EscAbandonsOtherKeysAreDropped) {
  {
    ScreenFixture f({KEY_SPACE, 0x1E61, KEY_RETURN});
    f.open_numbered(3, 1);
    EXPECT_EQ(build_title_index(), 0);
    // The scan itself must take these keys, leaving none queued.
    EXPECT_EQ(f.console().keys_left(), 0u);
  }
  {
    // ESC typed while the last line is read: every title is found, the scan abandoned.
    ScreenFixture f({KEY_ESC});
    f.open_numbered(3, 1);
    // A full count does not mean success: only the result tells an abandoned scan.
    EXPECT_EQ(build_title_index(), -1);
    EXPECT_EQ(g_titleCount, 3u);
  }
  {
    // ESC in the middle of a longer log stops the scan there.
    ScreenFixture f({HEADLESS_NO_KEY, HEADLESS_NO_KEY, KEY_ESC});
    f.open_numbered(5000, 1);
    EXPECT_EQ(build_title_index(), -1);
    EXPECT_GT(g_titleCount, 0u);
    // ESC comes third in the queue, so this bound also fails if keys are polled too rarely.
    EXPECT_LT(g_titleCount, 200u);
  }
}

TEST(BuildTitleIndex, EmptyLogFindsNothing) {
  ScreenFixture f;
  f.open_bytes("", LOG_AWATALK);
  EXPECT_EQ(build_title_index(), 1);
}

}  // namespace
