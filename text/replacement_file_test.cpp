/*
 * Runs replacements in scratch directories and checks what is on the disk afterwards: the target's
 * bytes and mode, and which names beside it remain. One test sets up files, a link and a directory
 * beside the target, then lets open() sweep them and commit() finish. The other abandons a
 * replacement before commit() and then carries a second one through.
 */
#include "text/replacement_file.h"

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/test_support.h"

namespace {

// A process number that no process has now: a child that has ended and been reaped.
pid_t gone_pid() {
  const pid_t pid = start_child([] { return 0; });
  // Until the child is reaped, kill(pid, 0) still finds its number and the process would not count
  // as gone.
  finish_child(pid);
  return pid;
}

// lstat looks at the name itself, so a link counts whatever it points to.
bool exists_as_is(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// What runs ended outright left beside the target goes with the next replacement: this
// user's regular files named for the target and a process that is gone. Whatever else
// holds such a name stays.
TEST(ReplacementFileTest, WhatRunsEndedOutrightLeftGoesAndNothingElse) {
  if (geteuid() != 0) GTEST_SKIP() << "a file of another user needs root";
  ScratchDir dir;
  const std::string target = dir.file("tnl_hist.dat");
  write_bytes(target, "old\r\n");
  const pid_t gone = gone_pid();
  // Has to be alive when open() sweeps: its number is then still in use and the file named with it
  // is kept.
  const WaitingChild live([] { return true; });
  ASSERT_TRUE(live.running());
  const std::string dead = std::to_string(gone);
  ScratchDir elsewhere;
  // What the link case points to; its bytes are compared at the end to show that nothing went
  // through the link.
  const std::string victim = elsewhere.file("victim");
  write_bytes(victim, "precious");
  struct Case {
    const char* what;
    std::string name;
    std::function<bool(const std::string&)> make;
    bool removed;
  };
  const auto file = [](const std::string& path) {
    write_bytes(path, "half");
    return true;
  };
  // The names that must stay each miss one condition of the sweep. "tnl_hist.dat..new" is 17
  // characters, just the base's 12, a dot and ".new", so no digit is left; a number with a leading
  // 0 is not one that to_string writes.
  const Case cases[] = {
      {"a file of a process that is gone", "tnl_hist.dat." + dead + ".new", file, true},
      {"a file of this process's number, from an earlier one",
       "tnl_hist.dat." + std::to_string(getpid()) + ".new", file, true},
      {"a file of a run still going", "tnl_hist.dat." + std::to_string(live.pid()) + ".new", file,
       false},
      {"another user's file", "tnl_hist.dat." + std::to_string(gone_pid()) + ".new",
       [&](const std::string& path) {
         return file(path) && chown(path.c_str(), OTHER_USER_UID, OTHER_USER_UID) == 0;
       },
       false},
      {"a link", "tnl_hist.dat." + std::to_string(gone_pid()) + ".new",
       [&](const std::string& path) { return symlink(victim.c_str(), path.c_str()) == 0; }, false},
      {"a directory", "tnl_hist.dat." + std::to_string(gone_pid()) + ".new",
       [](const std::string& path) { return mkdir(path.c_str(), 0700) == 0; }, false},
      {"another file's", "tnl_srch.dat." + dead + ".new", file, false},
      {"no number", "tnl_hist.dat..new", file, false},
      {"a number that is not one", "tnl_hist.dat.0" + dead + ".new", file, false},
      {"letters in the number", "tnl_hist.dat." + dead + "x.new", file, false},
      {"more after .new", "tnl_hist.dat." + dead + ".new.keep", file, false},
  };
  // The whole set is in place before open(), which does the sweep; a case that could not be set up
  // ends the test here.
  for (const Case& c : cases) ASSERT_TRUE(c.make(dir.file(c.name))) << c.what;

  ReplacementFile replacement;
  // The file with this process's own number has the very name open() creates exclusively, so it
  // must be swept first or open() fails with EEXIST.
  ASSERT_TRUE(replacement.open(target));
  ASSERT_EQ(write(replacement.fd(), "new\r\n", 5), 5);
  ASSERT_TRUE(replacement.commit(false));
  EXPECT_EQ(read_bytes(target), "new\r\n");
  for (const Case& c : cases) EXPECT_EQ(exists_as_is(dir.file(c.name)), !c.removed) << c.what;
  EXPECT_EQ(read_bytes(victim), "precious");
}

// A replacement not committed leaves the old file and nothing beside it; the new file
// gets the old one's mode.
TEST(ReplacementFileTest, TheOldFileStaysUntilTheNewOneIsWhole) {
  ScratchDir dir;
  const std::string target = dir.file("shot.png");
  write_bytes(target, "old");
  // A mode that a new file would not get under the common umask 022 (0666 less 022 is 0644), so
  // 0640 at the end shows that it came from the old file.
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  {
    // The block ends without a commit(), so the destructor has to remove the half-written file.
    ReplacementFile replacement;
    ASSERT_TRUE(replacement.open(target));
    EXPECT_EQ(replacement.temporary_name(), target + "." + std::to_string(getpid()) + ".new");
    ASSERT_EQ(write(replacement.fd(), "half", 4), 4);
  }
  EXPECT_EQ(read_bytes(target), "old");
  // One entry left, the target itself.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
  ReplacementFile replacement;
  ASSERT_TRUE(replacement.open(target));
  ASSERT_EQ(write(replacement.fd(), "new", 3), 3);
  // With true the data is also synced to the disk before the rename, the path the other test does
  // not take.
  ASSERT_TRUE(replacement.commit(true));
  EXPECT_EQ(read_bytes(target), "new");
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

}  // namespace
