#include "text/writable_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "tests/test_support.h"
#include "text/text_stream.h"

namespace {

bool is_link(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A shared directory as /tmp is (world-writable, sticky, the tests' user its owner), a
// file elsewhere that must not be written through a planted name, and ways to plant one.
class WritableFile : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(chmod(shared_.path().c_str(), 01777), 0);
    write_bytes(victim(), "precious");
  }
  std::string name() const { return shared_.file("clip.txt"); }
  std::string victim() const { return elsewhere_.file("victim"); }

  // Makes `make` happen as another user; false when that could not be done.
  static bool as_other_user(const std::function<bool()>& make) {
    return run_in_child([&] { return make() ? 0 : 1; }, OTHER_USER_UID) == 0;
  }

  // Opens the name for appending in a child that a hang cannot stop for long: the
  // descriptor's result (1 opened, 0 refused), or -1 when the open waited.
  int open_in_child(int* error_out = nullptr) const {
    ScratchDir result;
    const std::string errno_file = result.file("errno");
    const int r = run_in_child([&] {
      alarm(5);
      const int fd = open_writable_file(name(), O_WRONLY | O_CREAT | O_APPEND, 0666);
      write_bytes(errno_file, std::to_string(fd < 0 ? errno : 0));
      if (fd < 0) return 0;
      const bool written = write(fd, "clip", 4) == 4;
      close(fd);
      return written ? 1 : 2;
    });
    if (error_out) *error_out = std::atoi(read_bytes(errno_file).c_str());
    return r;
  }

  ScratchDir shared_;
  ScratchDir elsewhere_;
};

TEST_F(WritableFile, PlantedNamesAreRefusedAtOnceOwnLinksFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "planting files of another user needs root";
  ASSERT_EQ(chmod(elsewhere_.path().c_str(), 0777), 0);
  const std::string target = elsewhere_.file("own target");
  struct Case {
    const char* what;
    std::function<bool()> plant;  // run as the tests' user (root)
    bool as_other;                // plant run as another user instead
    int opened;                   // 1 written, 0 refused
    int error;                    // errno when refused
    const char* victim_after;
  };
  const Case cases[] = {
      {"nothing there: created", [] { return true; }, false, 1, 0, "precious"},
      {"a link planted by another user",
       [&] { return symlink(victim().c_str(), name().c_str()) == 0; }, true, 0, EACCES, "precious"},
      {"a dangling link planted by another user",
       [&] { return symlink(elsewhere_.file("new").c_str(), name().c_str()) == 0; }, true, 0,
       EACCES, "precious"},
      {"a FIFO planted by another user", [&] { return mkfifo(name().c_str(), 0666) == 0; }, true, 0,
       EINVAL, "precious"},
      {"the user's own FIFO", [&] { return mkfifo(name().c_str(), 0600) == 0; }, false, 0, EINVAL,
       "precious"},
      {"a device", [&] { return mknod(name().c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }, false,
       0, EINVAL, "precious"},
      {"a directory", [&] { return mkdir(name().c_str(), 0777) == 0; }, false, 0, EISDIR,
       "precious"},
      {"the user's own link", [&] { return symlink(victim().c_str(), name().c_str()) == 0; }, false,
       1, 0, "preciousclip"},
      {"the user's own link to a link planted by another user",
       [&] {
         return symlink(target.c_str(), name().c_str()) == 0 &&
                as_other_user([&] { return symlink(victim().c_str(), target.c_str()) == 0; });
       },
       false, 1, 0, "preciousclip"},  // elsewhere_ is not sticky: a link there is followed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    std::filesystem::remove_all(name(), ec);
    unlink(target.c_str());
    write_bytes(victim(), "precious");
    ASSERT_TRUE(c.as_other ? as_other_user(c.plant) : c.plant());
    int error = 0;
    EXPECT_EQ(open_in_child(&error), c.opened);
    if (c.opened == 0) {
      EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(read_bytes(victim()), c.victim_after);
  }
}

// In a directory only trusted users may write (not sticky and shared), the rule follows
// every link, as the kernel's own rule does.
TEST_F(WritableFile, LinksOutsideSharedDirectoriesAreFollowed) {
  ScratchDir own;
  ASSERT_EQ(symlink(victim().c_str(), own.file("pad").c_str()), 0);
  std::string target;
  ASSERT_TRUE(resolve_links(own.file("pad"), &target));
  EXPECT_EQ(target, victim());
  TextStream out;
  ASSERT_TRUE(out.open(own.file("pad"), StreamMode::Append));
  ASSERT_TRUE(out.write("\n"));
  ASSERT_TRUE(out.close());
  EXPECT_EQ(read_bytes(victim()), "precious\r\n");
  EXPECT_TRUE(is_link(own.file("pad")));

  // A loop of links leads nowhere.
  ASSERT_EQ(symlink(own.file("b").c_str(), own.file("a").c_str()), 0);
  ASSERT_EQ(symlink(own.file("a").c_str(), own.file("b").c_str()), 0);
  EXPECT_FALSE(resolve_links(own.file("a"), &target));
  EXPECT_EQ(errno, ELOOP);
  EXPECT_FALSE(out.open(own.file("a"), StreamMode::Write));
}

// A writer takes back what it added; a file made with mkstemp is written as any other.
TEST_F(WritableFile, TakeBackCutsToTheLengthAtOpen) {
  TextStream out;
  ASSERT_TRUE(out.open(victim(), StreamMode::Append));
  ASSERT_TRUE(out.write("more\nand more\n"));
  ASSERT_TRUE(out.flush());
  EXPECT_EQ(read_bytes(victim()), "preciousmore\r\nand more\r\n");
  ASSERT_TRUE(out.write("buffered"));
  EXPECT_TRUE(out.take_back());
  EXPECT_TRUE(out.close());
  EXPECT_EQ(read_bytes(victim()), "precious");

  std::string made = elsewhere_.file("reply.XXXXXX");
  const int fd = mkstemp(made.data());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(out.write_to_descriptor(fd));
  ASSERT_TRUE(out.write("a\n"));
  ASSERT_TRUE(out.close());
  EXPECT_EQ(read_bytes(made), "a\r\n");
}

}  // namespace
