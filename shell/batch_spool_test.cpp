// A log copied before it is read (a pipe, a .gz file, a log in another encoding) on a
// $TMPDIR that fills up: the open fails with an error that names $TMPDIR, and no title of
// the cut copy is ever written.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/small_disk.h"
#include "tests/test_support.h"
#include "text/sjis.h"

namespace {

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A NIFTY log of `messages` messages, far larger than the small disk.
std::string big_log(int messages) {
  std::string log;
  for (int i = 1; i <= messages; ++i) {
    char title[96];
    std::snprintf(title, sizeof title, "%05d/00000 ABC%05d  name            title %d\r\n", i, i, i);
    log += title;
    log += utf8_to_sjis("本文の行です。本文の行です。本文の行です。\r\n");
  }
  return log;
}

TEST(SpoolLimits, ACopyThatFillsTmpdirFailsNamingIt) {
  SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
  ScratchDir dir;  // the logs lie outside the small disk
  const std::string log = dir.file("big.log");
  write_bytes(log, big_log(3000));
  ASSERT_EQ(std::system(("gzip -c " + quoted(log) + " > " + quoted(log + ".gz")).c_str()), 0);
  // A small .gz that expands to far more than the disk holds.
  const std::string bomb = dir.file("bomb.log.gz");
  ASSERT_EQ(std::system(("head -c 50000000 /dev/zero | gzip -9 > " + quoted(bomb)).c_str()), 0);
  const std::string utf8 = dir.file("utf8.log");
  write_bytes(utf8, sjis_to_utf8(read_bytes(log)));
  // Large enough to be converted in parts on threads of their own.
  const std::string big_utf8 = dir.file("big_utf8.log");
  write_bytes(big_utf8, sjis_to_utf8(big_log(50000)));
  const std::string tmpdir = disk.file("");

  const std::string t = "TMPDIR=" + quoted(tmpdir) + " " + quoted(TANLOG_BIN) + " --list ";
  struct Case {
    const char* what;
    std::string command;
    std::string name;  // as the error line shows it
  } cases[] = {
      {"a pipe", "cat " + quoted(log) + " | " + t + "/nif -", "-"},
      {"a .gz log", t + quoted(log + ".gz"), log + ".gz"},
      {"a .gz log that expands without end", t + quoted(bomb), bomb},
      {"a UTF-8 log", t + quoted(utf8), utf8},
      {"a UTF-8 log converted in parts", t + quoted(big_utf8), big_utf8},
  };
  for (const Case& c : cases) {
    RunResult r = run_program({"/bin/sh", "-c", c.command});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_NE(r.err.find("オープンできない:" + c.name + " (no room for its copy in $TMPDIR, " +
                         tmpdir + ")"),
              std::string::npos)
        << c.what << ": " << r.err;
  }
  // The same logs open once there is room.
  RunResult r = run_program(
      {"/bin/sh", "-c", "cat " + quoted(log) + " | " + quoted(TANLOG_BIN) + " --count /nif -"});
  EXPECT_EQ(r.out, "3000\n") << r.err;
}

TEST(SpoolLimits, ATmpdirThatCannotTakeAFileIsNamed) {
  ScratchDir dir;
  const std::string missing = dir.file("missing");
  RunResult r = run_program(
      {"/bin/sh", "-c",
       "echo x | TMPDIR=" + quoted(missing) + " " + quoted(TANLOG_BIN) + " --count /nif -"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("オープンできない:- (no copy can be made in $TMPDIR, " + missing + ")"),
            std::string::npos)
      << r.err;
}

}  // namespace
