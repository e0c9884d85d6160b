#include "window/png_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

#include "tests/png_image.h"
#include "tests/test_support.h"

namespace {

bool is_link(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A screenshot in a shared sticky directory: a link another user planted at its name or at
// the name of its temporary file (which holds the writer's process number) is never
// written through, and the file it leads to stays as it was; the user's own link is
// followed, as for every file the programs write.
TEST(PngFile, APlantedLinkIsNeverWrittenThrough) {
  if (geteuid() != 0) GTEST_SKIP() << "planting a link of another user needs root";
  ScratchDir shared;
  ASSERT_EQ(chmod(shared.path().c_str(), 01777), 0);
  ScratchDir elsewhere;
  const std::string victim = elsewhere.file("victim");
  const std::string shot = shared.file("shot.png");
  const std::string temporary = shot + "." + std::to_string(getpid()) + ".new";
  const std::vector<uint8_t> picture = {255, 0, 0, 0, 255, 0};  // 2 x 1
  struct Case {
    const char* what;
    std::string link;                    // where a link to the victim is made, "" for none
    int owner;                           // who makes it
    std::optional<std::string> written;  // where the picture is found, nullopt when refused
  };
  const Case cases[] = {
      {"a link planted at the temporary name", temporary, OTHER_USER_UID, std::nullopt},
      {"a link planted at the name", shot, OTHER_USER_UID, std::nullopt},
      {"nothing planted", "", -1, shot},
      {"the user's own link", shot, -1, victim},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(shot.c_str());
    unlink(temporary.c_str());
    write_bytes(victim, "precious");
    const timespec past[2] = {{.tv_sec = 1000000000, .tv_nsec = 0},
                              {.tv_sec = 1000000000, .tv_nsec = 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, victim.c_str(), past, 0), 0);
    if (!c.link.empty()) {
      ASSERT_EQ(run_in_child([&] { return symlink(victim.c_str(), c.link.c_str()) == 0 ? 0 : 1; },
                             c.owner),
                0);
    }
    std::string error;
    EXPECT_EQ(write_png_file(shot, 2, 1, picture, &error), c.written.has_value()) << error;
    if (c.written) {
      PngImage image;
      ASSERT_TRUE(read_png_image(*c.written, &image));
      EXPECT_EQ(image.at(1, 0), (PngImage::Rgb{0, 255, 0}));
    } else {
      EXPECT_EQ(error.rfind("cannot write " + shot + ": ", 0), 0u) << error;
    }
    if (c.written != victim) {
      EXPECT_EQ(read_bytes(victim), "precious");
      struct stat st;
      ASSERT_EQ(stat(victim.c_str(), &st), 0);
      EXPECT_EQ(st.st_mtim.tv_sec, past[1].tv_sec);
    }
    if (!c.link.empty()) {
      EXPECT_TRUE(is_link(c.link));
    }
  }
}

}  // namespace
