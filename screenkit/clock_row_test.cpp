/*
 * Draws the clock from a fixed local time and checks the text and colours of row 2.
 */
#include "screenkit/clock_row.h"

#include <ctime>
#include <gtest/gtest.h>

#include "tests/screen_fixture.h"

namespace {

std::tm fixed_time() {
  std::tm t{};
  // tm_year counts from 1900 and tm_mon from 0, so month 2 shows as 03.
  t.tm_year = 2026 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 7;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 30;
  return t;
}

TEST(ClockRow, DateAndTimeOnRowTwoInTheInfoDataColour) {
  ScreenFixture f;
  set_local_time_source(fixed_time);
  update_clock();
  set_local_time_source(nullptr);
  // substr counts from 0, so 30 is column 31.
  EXPECT_EQ(f.row(2).substr(30, 19), "2026/03/07 09:05:30");
  EXPECT_EQ(attr_at(31, 2), 0xA1);  // INFO_DATA_COLOR 5
  EXPECT_EQ(attr_at(49, 2), 0xA1);
  EXPECT_EQ(attr_at(41, 2), 0xE1);  // the cell between them is left as it was
  EXPECT_EQ(attr_at(50, 2), 0xE1);
}

}  // namespace
