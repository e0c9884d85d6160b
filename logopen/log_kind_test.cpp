#include "logopen/log_kind.h"

#include <gtest/gtest.h>
#include <string>

#include "tests/test_support.h"

namespace {

TEST(DecideKind, TestsInOrder) {
  const struct {
    const char* name;
    int given;
    int kind;
  } cases[] = {
      {"abc123.log", 0, LOG_ABCNET},  // ".log" then "abc": the later test wins
      {"abc123.kzd", 0, LOG_KZ},
      {"nifty.ksi", 0, LOG_LYRIC},
      {"memo.txt", 0, LOG_NONE},
      {"memo.txt", LOG_AWATALK, LOG_AWATALK},  // nothing matches: the kind stays
      {"forum.log", 0, LOG_NIFTY},
      {"FORUM.LOG", 0, LOG_NIFTY},
      {"fgal0001.txt", 0, LOG_NIFTY},
      {"FEYE.dat", 0, LOG_NIFTY},
      {"fnec", 0, LOG_NIFTY},
      {"fhamx.txt", 0, LOG_NIFTY},
      {"fga.txt", 0, LOG_NONE},
      {"nif0101", 0, LOG_NIFTY},
      {"awa0101.txt", 0, LOG_AWATALK},
      {"awa0101.nif", 0, LOG_NIFTY},  // ".nif" is the last test
      {"abc.ksi", 0, LOG_LYRIC},
      {"songs.KSI", LOG_KZ, LOG_LYRIC},
      {"a.kzd", LOG_NIFTY, LOG_KZ},
      {"/home/u/abc/memo.txt", 0, LOG_NONE},  // only the last component counts
      {"/home/u/x.log/abc1", 0, LOG_ABCNET},
      {"logs/", 0, LOG_NONE},
      {"\x83\x6d\x83\x74.log", 0, LOG_NIFTY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decide_kind(c.name, c.given), c.kind);
  }
}

// The member's name counts for an archive that is there, never a final ".gz".
TEST(LogKindName, MemberAndGzipLeftOut) {
  ScratchDir dir;
  write_bytes(dir.file("logs.zip"), "");
  const std::string zip = dir.file("logs.zip");
  const struct {
    std::string name;
    std::string kind_name;
  } cases[] = {
      {"abc.log", "abc.log"},
      {"abc.log.gz", "abc.log"},
      {zip + ":nested/awa1.txt", "nested/awa1.txt"},
      {zip + ":forum.log.gz", "forum.log"},
      {dir.file("gone.zip") + ":awa1.txt", dir.file("gone.zip") + ":awa1.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(log_kind_name(c.name), c.kind_name) << c.name;
}

}  // namespace
