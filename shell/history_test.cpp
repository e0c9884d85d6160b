#include "shell/history.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

#include "logopen/log_state.h"
#include "screens/result_texts.h"
#include "settings/settings.h"
#include "tests/test_support.h"
#include "text/file_lock.h"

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

mode_t mode_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool is_link(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

constexpr int TEST_UID = 65534;   // the user the child runs as
constexpr int OTHER_UID = 65533;  // someone else, who plants links

// Through the user's own link, the file the link names is replaced in its own directory
// with its mode kept, and the link stays a link; a new history gets the usual mode.
TEST_F(HistoryTest, OwnLinkIsFollowedAndTheModeKept) {
  ScratchDir elsewhere;
  const std::string real = elsewhere.file("real_hist.dat");
  write_bytes(real, entries(1, 2));
  ASSERT_EQ(chmod(real.c_str(), 0640), 0);
  // A link to a link, the second one relative.
  ASSERT_EQ(symlink("real_hist.dat", elsewhere.file("hop").c_str()), 0);
  ASSERT_EQ(symlink(elsewhere.file("hop").c_str(), g_historyPath.c_str()), 0);
  open_and_leave("/logs/f2.log", 5);
  EXPECT_TRUE(is_link(g_historyPath));
  EXPECT_TRUE(is_link(elsewhere.file("hop")));
  EXPECT_EQ(read_bytes(real), "/logs/f2.log\t5\r\n/logs/f1.log\t1\r\n");
  EXPECT_EQ(mode_of(real), 0640u);

  const mode_t old_mask = umask(022);
  g_historyPath = dir_.file("new_hist.dat");
  open_and_leave("/logs/a.log", 1);
  umask(old_mask);
  EXPECT_EQ(mode_of(g_historyPath), 0644u);
}

// In a world-writable sticky directory, a link that someone else planted is not followed
// (the file it names stays as it was, and no history is written that run); the user's own
// link there is followed.
TEST_F(HistoryTest, PlantedLinkInAStickyDirectoryIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "planting a link of another user needs root";
  ScratchDir shared;
  ASSERT_EQ(chmod(shared.path().c_str(), 01777), 0);
  ScratchDir victim_dir;
  ASSERT_EQ(chmod(victim_dir.path().c_str(), 0777), 0);
  const std::string victim = victim_dir.file("victim");
  write_bytes(victim, "precious\r\n");
  ASSERT_EQ(chown(victim.c_str(), TEST_UID, TEST_UID), 0);  // the user could write it

  struct Case {
    const char* what;
    int link_owner;
    bool followed;
  } cases[] = {
      {"planted by someone else", OTHER_UID, false},
      {"the user's own link", TEST_UID, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(victim, "precious\r\n");
    const std::string link = shared.file("tnl_hist.dat");
    unlink(link.c_str());
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    ASSERT_EQ(
        lchown(link.c_str(), static_cast<uid_t>(c.link_owner), static_cast<gid_t>(c.link_owner)),
        0);
    g_historyPath = link;
    const int result = run_in_child(
        [] {
          g_fileName = "/logs/a.log";
          read_history();
          g_savedTitle = 3;
          return write_history() ? 1 : 0;
        },
        TEST_UID);
    EXPECT_EQ(result, c.followed ? 1 : 0);
    EXPECT_EQ(read_bytes(victim), c.followed ? "/logs/a.log\t3\r\nprecious\r\n" : "precious\r\n");
    EXPECT_TRUE(is_link(link));
  }
}

// A history file that may not be written stays exactly as it was: one without write
// bits (even for root), and one of another user for an ordinary user.
TEST_F(HistoryTest, ReadOnlyHistoryStaysAsItWas) {
  write_bytes(g_historyPath, entries(1, 3));
  ASSERT_EQ(chmod(g_historyPath.c_str(), 0444), 0);
  g_fileName = "/logs/f2.log";
  read_history();
  EXPECT_EQ(g_savedTitle, 2u);
  g_savedTitle = 9;
  EXPECT_FALSE(write_history());
  EXPECT_EQ(file(), entries(1, 3));
  EXPECT_EQ(mode_of(g_historyPath), 0444u);

  if (geteuid() != 0) return;
  // Root's history, in a directory the user may write, read by an ordinary user.
  ASSERT_EQ(chmod(g_historyPath.c_str(), 0644), 0);
  ASSERT_EQ(chmod(dir_.path().c_str(), 0777), 0);
  const int result = run_in_child(
      [] {
        g_fileName = "/logs/new.log";
        read_history();
        return write_history() ? 1 : 0;
      },
      TEST_UID);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(file(), entries(1, 3));
}

// A disk that fills while the history is written leaves the old file whole.
TEST_F(HistoryTest, FullDiskLeavesTheOldFileWhole) {
  write_bytes(g_historyPath, entries(1, 10));
  const int result = run_in_child(
      [] {
        g_fileName = "/logs/a-rather-long-name-that-does-not-fit.log";
        read_history();
        return write_history() ? 1 : 0;
      },
      -1, 100);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(file(), entries(1, 10));
  // Nothing is left beside it.
  int others = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
    others += e.path().filename() != "tnl_hist.dat" && e.path().filename() != "tnl_hist.dat.lock";
  EXPECT_EQ(others, 0);
}

// Two viewers share one history: each read it when its log opened, and each one's entry
// is kept when both have written, whatever the order.
TEST_F(HistoryTest, TwoViewersSharingAHistoryBothKeepTheirEntry) {
  write_bytes(g_historyPath, entries(1, 3));
  // Viewer A opens f2 and stays in it; viewer B opens new.log and leaves at 7.
  g_fileName = "/logs/f2.log";
  read_history();
  const int b = run_in_child([] {
    g_fileName = "/logs/new.log";
    read_history();
    g_savedTitle = 7;
    return write_history() ? 1 : 0;
  });
  ASSERT_EQ(b, 1);
  g_savedTitle = 22;
  ASSERT_TRUE(write_history());
  EXPECT_EQ(file(),
            "/logs/f2.log\t22\r\n/logs/new.log\t7\r\n/logs/f1.log\t1\r\n/logs/f3.log\t3\r\n");
}

// While another run holds the lock, the history is not written (and nothing waits long);
// that is no refusal to tell.
TEST_F(HistoryTest, AHeldLockLeavesTheFileAlone) {
  write_bytes(g_historyPath, entries(1, 2));
  const FileLock held(g_historyPath, 0);
  ASSERT_TRUE(held.locked());
  const int result = run_in_child([] {
    g_fileName = "/logs/x.log";
    std::string refusal = "not set";
    read_history(&refusal);
    return refusal.empty() && !write_history() ? 0 : 1;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(file(), entries(1, 2));
}

// In a shared sticky directory another user can put something at the lock file's name
// first: the history is then never written, and read_history says so for the result
// row. The user's own lock file is no refusal.
TEST_F(HistoryTest, ALockFilePlantedByAnotherUserIsTold) {
  if (geteuid() != 0) GTEST_SKIP() << "planting files of another user needs root";
  ScratchDir shared;
  ASSERT_EQ(chmod(shared.path().c_str(), 01777), 0);
  g_historyPath = shared.file("tnl_hist.dat");
  const std::string lock = g_historyPath + ".lock";
  struct Case {
    const char* what;
    std::function<bool()> plant;
    int planter;  // -1: the user
    bool refused;
  };
  const Case cases[] = {
      {"a FIFO", [&] { return mkfifo(lock.c_str(), 0666) == 0; }, OTHER_USER_UID, true},
      {"a file anyone may write",
       [&] {
         const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
         return fd >= 0 && fchmod(fd, 0666) == 0 && close(fd) == 0;
       },
       OTHER_USER_UID, true},
      {"the user's own lock file", [&] { return FileLock(g_historyPath, 0).locked(); }, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(lock.c_str());
    write_bytes(g_historyPath, entries(1, 2));
    ASSERT_EQ(run_in_child([&] { return c.plant() ? 0 : 1; }, c.planter), 0);
    g_fileName = "/logs/x.log";
    std::string refusal;
    read_history(&refusal);
    EXPECT_EQ(refusal, c.refused ? history_refusal_text(lock) : "");
    g_savedTitle = 4;
    EXPECT_EQ(write_history(), !c.refused);
    EXPECT_EQ(file(), c.refused ? entries(1, 2) : "/logs/x.log\t4\r\n" + entries(1, 2));
  }
}

// A viewer killed outright while it writes the history leaves its new file behind; the
// next write removes every one of those, and the history is whole.
TEST_F(HistoryTest, WhatKilledViewersLeftGoesWithTheNextWrite) {
  write_bytes(g_historyPath, entries(1, 3));
  g_fileName = "/logs/f2.log";
  std::mt19937 random(2024);
  std::uniform_int_distribution<int> delay_us(0, 3000);
  const auto left_behind = [&] {
    int count = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      count += e.path().extension() == ".new";
    return count;
  };
  for (int kill_count = 0; kill_count < 200; ++kill_count) {
    const pid_t writer = start_child([] {
      for (uint32_t n = 0;; ++n) {
        read_history();
        g_savedTitle = n;
        write_history();
      }
      return 0;
    });
    ASSERT_GT(writer, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
  }
  RecordProperty("left_behind", left_behind());
  read_history();
  g_savedTitle = 9;
  ASSERT_TRUE(write_history());
  EXPECT_EQ(left_behind(), 0);
  EXPECT_EQ(file(), "/logs/f2.log\t9\r\n/logs/f1.log\t1\r\n/logs/f3.log\t3\r\n");
}

TEST(SettleSavedTitle, PastTheEndStartsAtZero) {
  struct Case {
    uint32_t saved, count, start;
  } cases[] = {
      {120, 100, 0}, {99, 100, 99}, {100, 100, 0}, {0, 0, 0}, {5, 6, 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(settle_saved_title(c.saved, c.count), c.start) << c.saved << " of " << c.count;
}

}  // namespace
