#include "text/file_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "tests/test_support.h"

namespace {

mode_t mode_of(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The lock taken in a child (a process of its own, as another run is): its state.
FileLockState state_in_child(const std::string& file, int wait_ms, int uid = -1) {
  return static_cast<FileLockState>(
      run_in_child([&] { return static_cast<int>(FileLock(file, wait_ms).state()); }, uid));
}

// The lock file is this user's alone: another user cannot even open it, so cannot hold
// the lock; another run of the user waits for it, and has it once it is let go.
TEST(FileLockTest, OnlyTheUsersRunsCanHoldItInTurn) {
  ScratchDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string file = dir.file("state.dat");
  {
    const FileLock lock(file, 0);
    ASSERT_TRUE(lock.locked());
    EXPECT_EQ(lock.path(), file + ".lock");
    EXPECT_GE(lock.fd(), 0);
    EXPECT_EQ(mode_of(lock.path()), 0600u);
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_EQ(state_in_child(file, 200), FileLockState::BUSY);
    EXPECT_GE(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(200));
    if (geteuid() == 0) {
      const std::string lock_path = lock.path();
      EXPECT_EQ(
          run_in_child(
              [&] { return open(lock_path.c_str(), O_RDONLY) < 0 && errno == EACCES ? 0 : 1; },
              OTHER_USER_UID),
          0);
    }
  }
  EXPECT_EQ(state_in_child(file, 0), FileLockState::LOCKED);
  // A lock file an older run left open to others is closed to them.
  ASSERT_EQ(chmod((file + ".lock").c_str(), 0644), 0);
  EXPECT_TRUE(FileLock(file, 0).locked());
  EXPECT_EQ(mode_of(file + ".lock"), 0600u);
}

// What someone else put at the lock file's name in a shared sticky directory is refused
// at once, even while they hold a lock on it, and nothing is written through it.
TEST(FileLockTest, ALockFilePlantedInASharedDirectoryIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "planting files of another user needs root";
  ScratchDir shared;
  ASSERT_EQ(chmod(shared.path().c_str(), 01777), 0);
  ScratchDir elsewhere;
  const std::string victim = elsewhere.file("victim");
  const std::string file = shared.file("tnl_hist.dat");
  const std::string name = file + ".lock";
  struct Case {
    const char* what;
    std::function<bool()> plant;
    bool as_other;
    int error;
  };
  const auto make_file = [&](mode_t mode) {
    const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, mode);
    return fd >= 0 && fchmod(fd, mode) == 0 && close(fd) == 0;
  };
  const Case cases[] = {
      {"a file anyone may write", [&] { return make_file(0666); }, true, EPERM},
      {"a file only its owner may write", [&] { return make_file(0644); }, true, EPERM},
      {"a FIFO", [&] { return mkfifo(name.c_str(), 0666) == 0; }, true, EINVAL},
      {"a link", [&] { return symlink(victim.c_str(), name.c_str()) == 0; }, true, EACCES},
      {"the user's own FIFO", [&] { return mkfifo(name.c_str(), 0600) == 0; }, false, EINVAL},
      {"a directory", [&] { return mkdir(name.c_str(), 0700) == 0; }, false, EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    std::filesystem::remove_all(name, ec);
    write_bytes(victim, "precious");
    const timespec past[2] = {{.tv_sec = 1000000000, .tv_nsec = 0},
                              {.tv_sec = 1000000000, .tv_nsec = 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, victim.c_str(), past, 0), 0);
    ASSERT_EQ(run_in_child([&] { return c.plant() ? 0 : 1; }, c.as_other ? OTHER_USER_UID : -1), 0);
    // A planted file held locked by its owner is refused without waiting for it.
    int held = -1;
    if (c.error == EPERM) {
      held = open(name.c_str(), O_RDONLY);
      ASSERT_EQ(flock(held, LOCK_EX), 0);
    }
    const auto begun = std::chrono::steady_clock::now();
    const FileLock lock(file, 3000);
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(1000));
    if (held >= 0) close(held);
    EXPECT_EQ(lock.state(), FileLockState::REFUSED);
    EXPECT_EQ(lock.error(), c.error);
    EXPECT_EQ(lock.fd(), -1);
    EXPECT_EQ(read_bytes(victim), "precious");
    struct stat st;
    ASSERT_EQ(stat(victim.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, past[1].tv_sec);
  }
}

TEST(FileLockTest, ALockFileThatCannotBeMadeFails) {
  ScratchDir dir;
  const FileLock lock(dir.file("missing/state.dat"), 0);
  EXPECT_EQ(lock.state(), FileLockState::FAILED);
  EXPECT_EQ(lock.error(), ENOENT);
}

}  // namespace
