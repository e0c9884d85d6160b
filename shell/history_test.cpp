#include "shell/history.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "settings/settings.h"
#include "logindex/log_state.h"
#include "tests/test_support.h"

namespace {

class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_historyPath = dir_.file("tnl_hist.dat");
    g_savedTitle = 0;
  }
  void TearDown() override {
    g_historyPath.clear();
    g_fileName.clear();
    g_history = History();
  }
  // Lines "/logs/fN.log<TAB>N" for N = from .. to, CR LF ends, as the viewer writes them.
  static std::string entries(int from, int to) {
    std::string s;
    for (int n = from; n <= to; ++n)
      s += "/logs/f" + std::to_string(n) + ".log\t" + std::to_string(n) + "\r\n";
    return s;
  }
  void open_and_leave(const std::string& name, uint32_t left_at) {
    g_fileName = name;
    read_history();
    g_savedTitle = left_at;
    ASSERT_TRUE(write_history());
  }
  std::string file() const { return read_bytes(g_historyPath); }

  ScratchDir dir_;
};

TEST_F(HistoryTest, NewFileInFullHistoryDropsTheTenth) {
  write_bytes(g_historyPath, entries(1, 10));
  open_and_leave("/logs/new.log", 7);
  EXPECT_EQ(file(), "/logs/new.log\t7\r\n" + entries(1, 9));
}

TEST_F(HistoryTest, FourthEntryMovesToTheFront) {
  write_bytes(g_historyPath, entries(1, 10));
  g_fileName = "/logs/f4.log";
  read_history();
  EXPECT_EQ(g_savedTitle, 4u);
  EXPECT_EQ(g_history.slots[0], "/logs/f4.log\t");
  g_savedTitle = 40;
  ASSERT_TRUE(write_history());
  EXPECT_EQ(file(), "/logs/f4.log\t40\r\n" + entries(1, 3) + entries(5, 10));
}

TEST_F(HistoryTest, MatchingIgnoresAsciiCaseAndKeepsTheNewSpelling) {
  write_bytes(g_historyPath, "/LOGS/NIFTY.LOG\t12\r\n/logs/other.log\t3\r\n");
  g_fileName = "/logs/nifty.log";
  read_history();
  EXPECT_EQ(g_savedTitle, 12u);
  EXPECT_EQ(g_history.count, 2);
  // Slot 0 keeps the path as it stood in the file.
  EXPECT_EQ(g_history.slots[0], "/LOGS/NIFTY.LOG\t");
}

TEST_F(HistoryTest, LineWithoutNumberMatchesAndRestoresZero) {
  write_bytes(g_historyPath, "/logs/a.log\t5\r\n/logs/b.log\r\n");
  open_and_leave("/logs/b.log", 9);
  EXPECT_EQ(file(), "/logs/b.log\t9\r\n/logs/a.log\t5\r\n");
  g_fileName = "/logs/b.log";
  write_bytes(g_historyPath, "/logs/b.log\r\n");
  read_history();
  EXPECT_EQ(g_savedTitle, 0u);
}

TEST_F(HistoryTest, FifteenLinesAreCutToTen) {
  write_bytes(g_historyPath, entries(1, 15));
  open_and_leave("/logs/f12.log", 1);  // the twelfth is never read: a new entry
  EXPECT_EQ(file(), "/logs/f12.log\t1\r\n" + entries(1, 9));
}

TEST_F(HistoryTest, RelativeAndFullNamesAreDifferentEntries) {
  write_bytes(g_historyPath, "a.log\t3\r\n");
  g_fileName = "/logs/a.log";
  read_history();
  EXPECT_EQ(g_savedTitle, 0u);
  EXPECT_EQ(g_history.count, 2);
}

TEST_F(HistoryTest, MissingFileStartsAHistory) {
  open_and_leave("/logs/a.log", 0);
  EXPECT_EQ(file(), "/logs/a.log\t0\r\n");
  open_and_leave("/logs/b.log", 2);
  open_and_leave("/logs/a.log", 8);
  EXPECT_EQ(file(), "/logs/a.log\t8\r\n/logs/b.log\t2\r\n");
}

TEST_F(HistoryTest, LfOnlyLinesAndALastLineWithoutEndAreKeptAsEntries) {
  write_bytes(g_historyPath, "/logs/a.log\t1\n/logs/b.log\t2");
  open_and_leave("/logs/c.log", 3);
  EXPECT_EQ(file(), "/logs/c.log\t3\r\n/logs/a.log\t1\r\n/logs/b.log\t2\r\n");
}

TEST_F(HistoryTest, NoHistoryPathReadsNothingAndWritesNothing) {
  g_historyPath.clear();
  g_fileName = "/logs/a.log";
  read_history();
  EXPECT_EQ(g_savedTitle, 0u);
  EXPECT_TRUE(write_history());
}

TEST_F(HistoryTest, LongPathsAreKeptWhole) {
  std::string deep = "/" + std::string(300, 'd') + "/" + std::string(200, 'e') + ".log";
  open_and_leave(deep, 77);
  g_savedTitle = 0;
  g_fileName = deep;
  read_history();
  EXPECT_EQ(g_savedTitle, 77u);
}

TEST_F(HistoryTest, OverlongLinesAreCutAtACharacterAndDoNotSpill) {
  // A line of 6000 bytes of "あ" (3 bytes each in UTF-8), then a normal entry.
  std::string huge;
  while (huge.size() < 6000) huge += "\xE3\x81\x82";
  write_bytes(g_historyPath, huge + "\t1\r\n/logs/b.log\t2\r\n");
  g_fileName = "/logs/b.log";
  read_history();
  EXPECT_EQ(g_savedTitle, 2u);  // the long line took one slot, not several
  ASSERT_EQ(g_history.count, 2);
  const std::string& cut = g_history.slots[1];
  EXPECT_LE(cut.size(), HISTORY_LINE_MAX);
  EXPECT_EQ(cut.size() % 3, 0u);  // ends on a whole character
  EXPECT_EQ(cut, huge.substr(0, cut.size()));
}

TEST_F(HistoryTest, ControlBytesInANameDoNotBreakTheFile) {
  open_and_leave("/logs/a\nb.log", 4);
  EXPECT_EQ(file(), "/logs/a?b.log\t4\r\n");
}

TEST_F(HistoryTest, UnwritableHistoryLeavesTheOldFileWhole) {
  write_bytes(g_historyPath, entries(1, 3));
  g_fileName = "/logs/f2.log";
  read_history();
  g_savedTitle = 99;
  // The new file cannot be created beside the old one: here its name is taken by a
  // directory (which works whatever rights the test runs with).
  std::string blocker = g_historyPath + "." + std::to_string(getpid()) + ".new";
  ASSERT_EQ(mkdir(blocker.c_str(), 0700), 0);
  EXPECT_FALSE(write_history());
  EXPECT_EQ(file(), entries(1, 3));
  rmdir(blocker.c_str());
  // And in a directory that cannot be written to, where the rights allow the test.
  ASSERT_EQ(chmod(dir_.path().c_str(), 0500), 0);
  if (geteuid() != 0) {
    EXPECT_FALSE(write_history());
    EXPECT_EQ(file(), entries(1, 3));
  }
  chmod(dir_.path().c_str(), 0700);
  EXPECT_TRUE(write_history());
  EXPECT_EQ(file(), "/logs/f2.log\t99\r\n/logs/f1.log\t1\r\n/logs/f3.log\t3\r\n");
}

TEST_F(HistoryTest, AHistoryReachedThroughALinkKeepsTheLink) {
  ScratchDir elsewhere;
  const std::string real = elsewhere.file("real_hist.dat");
  write_bytes(real, entries(1, 2));
  ASSERT_EQ(symlink(real.c_str(), g_historyPath.c_str()), 0);
  open_and_leave("/logs/f2.log", 5);
  struct stat st;
  ASSERT_EQ(lstat(g_historyPath.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(read_bytes(real), "/logs/f2.log\t5\r\n/logs/f1.log\t1\r\n");
}

TEST_F(HistoryTest, HistoryPathNamingADirectoryIsSilent) {
  g_historyPath = dir_.path();
  g_fileName = "/logs/a.log";
  read_history();
  EXPECT_EQ(g_savedTitle, 0u);
  EXPECT_FALSE(write_history());
}

TEST(SettleSavedTitle, PastTheEndStartsAtZero) {
  struct Case { uint32_t saved, count, start; } cases[] = {
      {120, 100, 0}, {99, 100, 99}, {100, 100, 0}, {0, 0, 0}, {5, 6, 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(settle_saved_title(c.saved, c.count), c.start) << c.saved << " of " << c.count;
}

}  // namespace
