#include "screens/clip_file.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "logindex/message_access.h"
#include "tests/screen_fixture.h"
#include "tests/small_disk.h"

namespace {

// Works in `dir` for the scope, and goes back where it was.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& dir) {
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf)) old_ = buf;
    if (chdir(dir.c_str()) != 0) ADD_FAILURE() << "cannot enter " << dir;
  }
  ~ScopedCwd() {
    if (!old_.empty() && chdir(old_.c_str()) != 0) ADD_FAILURE() << "cannot go back";
  }
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  std::string old_;
};

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// An Awa-talk log of two messages: the first ends in the blank line before the next
// title, the second (the last of the log) ends in text.
void open_two_messages(ScreenFixture& f) {
  f.open_awatalk({{"first", {"one", "two", ""}}, {"second", {"three", "four"}}});
}

class ClipFiles : public testing::Test {
 protected:
  void SetUp() override { open_two_messages(f_); }
  // g_clipBase as start-up builds it from VQ_CLIP.
  void use_vq_clip(const std::string& value) {
    ScopedEnv vqdef("VQDEF", "/nonexistent/VQ.DEF");
    ScopedEnv clip("VQ_CLIP", value.c_str());
    read_settings();
  }
  int clip(uint32_t i, bool append) {
    load_body(open_log_rules(), i);
    return write_clip(i, append);
  }
  std::string header(uint32_t i) {
    return f_.dir().file("test.log") + "(" + std::to_string(g_titleLineNumbers[i]) + ")\n\n";
  }

  ScreenFixture f_;
  ScratchDir clips_;
};

TEST_F(ClipFiles, NumberedClipsInADirectoryAndAppendClip) {
  use_vq_clip(clips_.path() + "/");
  EXPECT_EQ(g_clipBase, clips_.path() + "/tanlog");
  g_fileName = f_.dir().file("test.log");

  EXPECT_EQ(clip(0, false), 1);
  EXPECT_EQ(clip(1, false), 1);
  EXPECT_EQ(read_bytes(clips_.file("tanlog.000")),
            crlf(header(0) + "Subject: first\n\none\ntwo\n"));
  // The last message of the log ends in text, which is kept.
  EXPECT_EQ(read_bytes(clips_.file("tanlog.001")),
            crlf(header(1) + "Subject: second\n\nthree\nfour\n"));

  EXPECT_EQ(clip(0, true), 1);
  EXPECT_EQ(clip(1, true), 1);
  EXPECT_EQ(read_bytes(clips_.file("tanlog.txt")),
            crlf("Subject: first\n\none\ntwo\nSubject: second\n\nthree\nfour\n"));
  EXPECT_EQ(f_.console().bells(), 4);
}

TEST_F(ClipFiles, StemWithoutFinalSlashIsTheBaseName) {
  use_vq_clip(clips_.path() + "/memo");
  EXPECT_EQ(clip(0, false), 1);
  EXPECT_EQ(clip(0, true), 1);
  EXPECT_TRUE(exists(clips_.file("memo.000")));
  EXPECT_TRUE(exists(clips_.file("memo.txt")));
  // An extension is dropped.
  use_vq_clip(clips_.path() + "/memo.txt");
  EXPECT_EQ(clip(0, false), 1);
  EXPECT_TRUE(exists(clips_.file("memo.001")));
}

TEST_F(ClipFiles, NoStemClipsInTheCurrentDirectory) {
  ScopedEnv tmp("TMP", nullptr);
  ScopedEnv clip_env("VQ_CLIP", nullptr);
  ScopedEnv vqdef("VQDEF", "/nonexistent/VQ.DEF");
  read_settings();
  ScopedCwd cwd(clips_.path());
  EXPECT_EQ(clip(0, false), 1);
  EXPECT_EQ(clip(0, false), 1);
  EXPECT_TRUE(exists(clips_.file("tanlog.000")));
  EXPECT_TRUE(exists(clips_.file("tanlog.001")));
}

TEST_F(ClipFiles, GapsAreFilledAndTheLastNumberTakesTheRest) {
  g_clipBase = clips_.file("c");
  write_bytes(clips_.file("c.000"), "kept");
  write_bytes(clips_.file("c.002"), "kept");
  EXPECT_EQ(clip(0, false), 1);
  EXPECT_NE(read_bytes(clips_.file("c.001")), "");
  // A link that leads nowhere still takes its number, and is not followed.
  ASSERT_EQ(unlink(clips_.file("c.001").c_str()), 0);
  ASSERT_EQ(symlink(clips_.file("target").c_str(), clips_.file("c.001").c_str()), 0);
  EXPECT_EQ(clip(0, false), 1);
  EXPECT_FALSE(exists(clips_.file("target")));
  EXPECT_NE(read_bytes(clips_.file("c.003")), "");
  EXPECT_EQ(read_bytes(clips_.file("c.002")), "kept");

  for (int n = 0; n < CLIP_NUMBERS; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "c.%03d", n);
    if (!exists(clips_.file(name))) write_bytes(clips_.file(name), "");
  }
  write_bytes(clips_.file("c.999"), "old clip\r\n\x1A");
  g_fileName = f_.dir().file("test.log");
  EXPECT_EQ(clip(1, false), 1);
  // Added behind what was there, end-of-file byte included.
  EXPECT_EQ(read_bytes(clips_.file("c.999")),
            "old clip\r\n\x1A" + crlf(header(1) + "Subject: second\n\nthree\nfour\n"));
  EXPECT_EQ(read_bytes(clips_.file("c.000")), "kept");
}

// In a shared sticky directory (as VQ_CLIP=/tmp/ makes it) names planted by another user
// never lead a clip elsewhere or make it wait: a numbered clip passes to the next number,
// a clip added to a planted name is refused as a failed clip is (no beep); the user's own
// link is followed.
TEST_F(ClipFiles, NamesPlantedInASharedDirectoryAreNeverWrittenThrough) {
  if (geteuid() != 0) GTEST_SKIP() << "planting files of another user needs root";
  ScratchDir shared;
  ASSERT_EQ(chmod(shared.path().c_str(), 01777), 0);
  use_vq_clip(shared.path() + "/");
  g_fileName = f_.dir().file("test.log");
  ScratchDir elsewhere;
  const std::string victim = elsewhere.file("victim");
  const auto numbered = [&](int n) {
    char name[16];
    std::snprintf(name, sizeof name, "tanlog.%03d", n);
    return shared.file(name);
  };
  const auto link_to_victim = [&](const std::string& at) {
    return [&victim, at] { return symlink(victim.c_str(), at.c_str()) == 0; };
  };
  const auto fifo = [](const std::string& at) {
    return [at] { return mkfifo(at.c_str(), 0666) == 0; };
  };
  struct Case {
    const char* what;
    bool all_numbers_taken;
    std::function<bool()> plant;  // run as another user
    bool append;
    int written;
    std::string lands_in;  // where the clip is found, when written
  };
  const Case cases[] = {
      {"a link at the first number", false, link_to_victim(numbered(0)), false, 1, numbered(1)},
      {"a FIFO at the first number", false, fifo(numbered(0)), false, 1, numbered(1)},
      {"a link at the append clip", false, link_to_victim(shared.file("tanlog.txt")), true, 0, ""},
      {"a FIFO at the append clip", false, fifo(shared.file("tanlog.txt")), true, 0, ""},
      {"a link at the last number, the others taken", true, link_to_victim(numbered(999)), false, 0,
       ""},
      {"a FIFO at the last number, the others taken", true, fifo(numbered(999)), false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : std::filesystem::directory_iterator(shared.path()))
      std::filesystem::remove(e.path());
    write_bytes(victim, "precious");
    if (c.all_numbers_taken)
      for (int n = 0; n < CLIP_NUMBERS - 1; ++n) write_bytes(numbered(n), "");
    ASSERT_EQ(run_in_child([&] { return c.plant() ? 0 : 1; }, OTHER_USER_UID), 0);
    // In a child, so that a clip that waited on a FIFO would end (and fail) at the alarm.
    const int written = run_in_child([&] {
      alarm(5);
      const int bells = f_.console().bells();
      const int r = clip(0, c.append);
      return r * 2 + (f_.console().bells() == bells + 1 ? 1 : 0);
    });
    EXPECT_EQ(written, c.written * 3);  // beeps exactly when written
    EXPECT_EQ(read_bytes(victim), "precious");
    if (!c.lands_in.empty()) {
      EXPECT_EQ(read_bytes(c.lands_in), crlf(header(0) + "Subject: first\n\none\ntwo\n"));
    }
  }

  // The user's own link at the append clip is followed.
  std::filesystem::remove(shared.file("tanlog.txt"));
  ASSERT_EQ(symlink(victim.c_str(), shared.file("tanlog.txt").c_str()), 0);
  EXPECT_EQ(clip(0, true), 1);
  EXPECT_EQ(read_bytes(victim), "precious" + crlf("Subject: first\n\none\ntwo\n"));
}

// A log read from standard input is named so in the clip's header.
TEST_F(ClipFiles, LogFromStandardInputIsNamedSo) {
  g_clipBase = clips_.file("c");
  g_fileName = "-";
  EXPECT_EQ(log_full_path(), "(standard input)");
  EXPECT_EQ(clip(1, false), 1);
  EXPECT_EQ(read_bytes(clips_.file("c.000")),
            crlf("(standard input)(" + std::to_string(g_titleLineNumbers[1]) +
                 ")\n\nSubject: second\n\nthree\nfour\n"));
}

TEST_F(ClipFiles, HeaderPathOfARelativeNameKeepsItsCase) {
  g_clipBase = clips_.file("c");
  ScopedCwd cwd(f_.dir().path());
  ASSERT_EQ(mkdir(f_.dir().file("Logs").c_str(), 0700), 0);
  ASSERT_EQ(link(f_.dir().file("test.log").c_str(), f_.dir().file("Logs/ABC1.log").c_str()), 0);
  ASSERT_EQ(link(f_.dir().file("test.log").c_str(), f_.dir().file("Abc1.Log").c_str()), 0);
  char cwd_buf[PATH_MAX];
  ASSERT_NE(getcwd(cwd_buf, sizeof cwd_buf), nullptr);
  const std::string here = cwd_buf;

  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"Abc1.Log", here + "/Abc1.Log"},
      {"./Abc1.Log", here + "/Abc1.Log"},
      {"Logs/ABC1.log", here + "/Logs/ABC1.log"},
      {"/var/Log/x.LOG", "/var/Log/x.LOG"},
  };
  for (const auto& c : cases) {
    g_fileName = c.name;
    EXPECT_EQ(log_full_path(), c.path) << c.name;
  }
  g_fileName = "Logs/ABC1.log";
  EXPECT_EQ(clip(0, false), 1);
  const std::string header_line = here + "/Logs/ABC1.log(1)\r\n\r\n";
  EXPECT_EQ(read_bytes(clips_.file("c.000")).substr(0, header_line.size()), header_line);
}

TEST_F(ClipFiles, LastBodyLineIsWrittenUnlessBlank) {
  g_clipBase = clips_.file("c");
  f_.open_awatalk({{"a", {""}},          // one blank line: no body line
                   {"b", {"text"}},      // one line of text before the next title
                   {"c", {"x", "   "}},  // ends in a line of blanks
                   {"d", {}}});          // the last message, no body at all
  const char* expected[] = {"Subject: a\n\n", "Subject: b\n\ntext\n", "Subject: c\n\nx\n",
                            "Subject: d\n\n"};
  for (uint32_t i = 0; i < 4; ++i) {
    ASSERT_EQ(clip(i, true), 1);
    EXPECT_EQ(read_bytes(clips_.file("c.txt")), crlf(expected[i])) << i;
    ASSERT_EQ(unlink(clips_.file("c.txt").c_str()), 0);
  }
}

TEST_F(ClipFiles, ClipThatCannotBeOpenedIsSilent) {
  g_clipBase = clips_.file("no/such/dir/c");
  EXPECT_EQ(clip(0, false), 0);
  EXPECT_EQ(clip(0, true), 0);
  EXPECT_EQ(f_.console().bells(), 0);
}

TEST_F(ClipFiles, FullDiskLeavesNoPartialClipAndNoBeep) {
  SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
  g_clipBase = disk.file("c");
  // A long message: more than what is left in the last block of the append clip.
  std::vector<std::string> lines(120, std::string(70, 'a'));
  f_.open_awatalk({{"long", lines}});
  write_bytes(disk.file("c.txt"), "earlier clip\r\n");
  disk.fill();

  EXPECT_EQ(clip(0, false), 0);
  EXPECT_FALSE(exists(disk.file("c.000")));
  EXPECT_EQ(clip(0, true), 0);
  EXPECT_EQ(read_bytes(disk.file("c.txt")), "earlier clip\r\n");
  EXPECT_EQ(f_.console().bells(), 0);
}

}  // namespace
