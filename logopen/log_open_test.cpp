#include "logopen/log_open.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "logopen/log_state.h"
#include "tests/archive_fixtures.h"
#include "tests/test_support.h"

namespace {

// The rules come from the name the log goes by: a kind option first, then the name (an
// archive's one member by its own, a .gz by the name without it), then the kind to fall
// back on; with none, the log is not opened as one.
TEST(OpenLog, RulesFromTheOptionTheNameOrTheFallback) {
  ScratchDir dir;
  for (const char* name : {"abc.log", "memo.txt"}) write_bytes(dir.file(name), "x\r\n");
  write_bytes(dir.file("plain"), "x\r\n");
  ASSERT_EQ(std::system(
                ("gzip -c '" + dir.file("plain") + "' >'" + dir.file("awa.TXT.gz") + "'").c_str()),
            0);
  write_bytes(dir.file("one.lzh"), lzh_member("forum.log", "x\r\n") + std::string(1, '\0'));
  const struct {
    std::string name;
    LogRules option;
    int fallback;
    LogOpen result;
    std::string opened_name;
    LogRules rules;
  } cases[] = {
      {"abc.log", {}, LOG_NONE, LogOpen::OPENED, "abc.log", {.kind = LOG_ABCNET}},
      {"abc.log",
       {.kind = LOG_NIFTY, .old_nifty = 1},
       LOG_KZ,
       LogOpen::OPENED,
       "abc.log",
       {.kind = LOG_NIFTY, .old_nifty = 1}},
      {"memo.txt", {}, LOG_AWATALK, LogOpen::OPENED, "memo.txt", {.kind = LOG_AWATALK}},
      {"memo.txt", {}, LOG_NONE, LogOpen::UNKNOWN_KIND, "memo.txt", {}},
      {"awa.TXT.gz", {}, LOG_NONE, LogOpen::OPENED, "awa.TXT.gz", {.kind = LOG_AWATALK}},
      {"one.lzh", {}, LOG_ABCNET, LogOpen::OPENED, "one.lzh:forum.log", {.kind = LOG_NIFTY}},
      {"missing.log", {}, LOG_NONE, LogOpen::MISSING, "missing.log", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextStream stream;
    LogOpenNote note;
    EXPECT_EQ(
        open_log(dir.file(c.name), LogOpenRequest{.option = c.option, .fallback_kind = c.fallback},
                 stream, &note),
        c.result);
    EXPECT_EQ(stream.is_open(), c.result == LogOpen::OPENED);
    EXPECT_EQ(note.opened_name, dir.file(c.opened_name));
    if (c.result != LogOpen::OPENED) continue;
    EXPECT_EQ(note.rules.kind, c.rules.kind);
    EXPECT_EQ(note.rules.old_nifty, c.rules.old_nifty);
  }
}

// open_the_log writes the open log's state: its name, kind and old-NIFTY flag, or no kind
// and a closed stream when it does not open.
TEST(OpenLog, TheOpenLogState) {
  ScratchDir dir;
  write_bytes(dir.file("nif.txt"), "x\r\n");
  EXPECT_EQ(open_the_log(dir.file("nif.txt"),
                         LogOpenRequest{.option = {.kind = LOG_NIFTY, .old_nifty = 1}}),
            LogOpen::OPENED);
  EXPECT_EQ(g_fileName, dir.file("nif.txt"));
  EXPECT_EQ(g_kind, LOG_NIFTY);
  EXPECT_EQ(g_oldNifty, 1);
  EXPECT_TRUE(g_logFile.is_open());
  EXPECT_EQ(open_log_rules().old_nifty, 1);
  EXPECT_EQ(open_the_log(dir.file("gone.log"), LogOpenRequest{}), LogOpen::MISSING);
  EXPECT_EQ(g_fileName, dir.file("gone.log"));
  EXPECT_EQ(g_kind, LOG_NONE);
  EXPECT_EQ(g_oldNifty, 0);
  EXPECT_FALSE(g_logFile.is_open());
  reset_log_state();
}

}  // namespace
