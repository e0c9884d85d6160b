#include "screens/folder_search.h"

#include <gtest/gtest.h>

#include "screens/search_in_log.h"
#include "tests/screen_fixture.h"

namespace {

std::string awatalk(const std::vector<std::pair<std::string, std::string>>& messages) {
  std::string bytes;
  for (const auto& [title, line] : messages)
    bytes += utf8_to_sjis("Subject: " + title) + "\r\n" + utf8_to_sjis(line) + "\r\n";
  return bytes;
}

// Each log is read by the rules of its kind; logs that are missing are counted and passed
// over; the matches come log after log, message after message.
TEST(FolderSearch, MatchesOfEveryLogByItsKind) {
  ScreenFixture f;
  write_bytes(f.dir().file("a.txt"),
              awatalk({{"one", "ｶﾀｶﾅ here"}, {"two", "none"}, {"カタカナ", "x"}}));
  write_bytes(f.dir().file("b.txt"), awatalk({{"three", "no"}, {"four", "かたかな カタカナ"}}));
  const std::vector<FolderLog> logs = {
      {.path = f.dir().file("a.txt"), .kind = LOG_AWATALK},
      {.path = f.dir().file("missing.txt"), .kind = LOG_AWATALK},
      {.path = f.dir().file("b.txt"), .kind = LOG_KZ},  // no KZ titles: nothing found
      {.path = f.dir().file("b.txt"), .kind = LOG_AWATALK},
  };
  LogSearch search;
  ASSERT_EQ(make_search_text(utf8_to_sjis("カタカナ"), &search.text), SearchTextError::NONE);
  size_t failed = 0;
  const std::vector<FolderHit> hits = search_folder_logs(logs, search, nullptr, nullptr, &failed);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].log, 0u);
  EXPECT_EQ(hits[0].message, 0u);
  EXPECT_EQ(hits[1].log, 0u);
  EXPECT_EQ(hits[1].message, 2u);
  EXPECT_EQ(hits[2].log, 3u);
  EXPECT_EQ(hits[2].message, 1u);
  EXPECT_EQ(sjis_to_utf8(hits[2].title), "Subject: four");
  EXPECT_EQ(failed, 1u);
  EXPECT_FALSE(g_logFile.is_open());
}

// ESC while the logs are read stops the search; what was found so far is listed, and the
// result row says the search was stopped.
TEST(FolderSearch, EscapeStopsTheSearch) {
  ScreenFixture f;
  write_bytes(f.dir().file("a.txt"), awatalk({{"one", "word"}}));
  write_bytes(f.dir().file("b.txt"), awatalk({{"two", "word"}}));
  const std::vector<FolderLog> logs = {{.path = f.dir().file("a.txt"), .kind = LOG_AWATALK},
                                       {.path = f.dir().file("b.txt"), .kind = LOG_AWATALK}};
  draw_main_screen();
  SnapshotConsole shots(f.console());
  draw_main_screen();
  f.console().add_text("word");
  // RETURN searches; the first look between logs finds no key, the second ESC.
  f.console().add_keys({KEY_RETURN, HEADLESS_NO_KEY, KEY_ESC, KEY_ESC});
  LogSearch search;
  size_t log = 0;
  uint32_t message = 0;
  EXPECT_FALSE(run_folder_search(logs, search, &log, &message));
  bool listed_one = false;
  for (const std::string& shot : shots.snapshots())
    if (snapshot_row(shot, 3).find("検索結果: 1件") != std::string::npos &&
        snapshot_row(shot, g_screenLines - 1).find("検索中止") != std::string::npos &&
        snapshot_row(shot, 5).find("a.txt") != std::string::npos)
      listed_one = true;
  EXPECT_TRUE(listed_one);
}

}  // namespace
