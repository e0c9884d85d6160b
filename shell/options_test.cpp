/*
 * Table-driven tests for option words, their effect on the kind, the splitting of file names and
 * the kind decided from a name. The tables hold near misses and conflicts as well as plain
 * matches, because the order of options and of name tests decides the result. A new option word or
 * name rule needs rows here for both.
 */
#include "shell/options.h"

#include <gtest/gtest.h>
#include <vector>

#include "logindex/log_state.h"

namespace {

// The words are tried with either mark and in mixed case. The plain arguments include near misses:
// "/nifty" is longer than a word and "/ni" shorter, so a match by prefix would fail here.
TEST(OptionWord, Words) {
  const struct {
    const char* arg;
    OptionWord word;
  } cases[] = {
      {"/@", OptionWord::AT_MODE},
      {"-@", OptionWord::AT_MODE},
      {"/g", OptionWord::TEXT_ONLY},
      {"-G", OptionWord::TEXT_ONLY},
      {"/kzd", OptionWord::KZ},
      {"/KZD", OptionWord::KZ},
      {"/nif", OptionWord::NIFTY},
      {"-NiF", OptionWord::NIFTY},
      {"/abc", OptionWord::ABCNET},
      {"/awa", OptionWord::AWATALK},
      {"-ksi", OptionWord::LYRIC},
      {"/oldnif", OptionWord::OLD_NIFTY},
      {"-OLDNIF", OptionWord::OLD_NIFTY},
      {"/newnif", OptionWord::NEW_NIFTY},
      // Everything else is a plain argument, a path.
      {"/home/u/a.log", OptionWord::NONE},
      {"/nifty", OptionWord::NONE},
      {"/ni", OptionWord::NONE},
      {"/", OptionWord::NONE},
      {"-", OptionWord::NONE},
      {"--nif", OptionWord::NONE},
      {"nif", OptionWord::NONE},
      {"", OptionWord::NONE},
      {"/tmp", OptionWord::NONE},
      {"-x", OptionWord::NONE},
  };
  for (const auto& c : cases) {
    // Names the argument in a failure message, since the rows share one EXPECT line.
    SCOPED_TRACE(c.arg);
    EXPECT_EQ(option_word(c.arg), c.word);
  }
}

// Each row is a command line applied from left to right, starting from kind 0 and layout 0. An
// argument that is no kind option, such as "x.log", must leave both values alone: its name is not
// looked at here.
TEST(KindOptions, LastOneWins) {
  const struct {
    std::vector<const char*> args;
    int kind;
    int old_nifty;
  } cases[] = {
      {{}, 0, 0},
      {{"/abc", "/nif"}, LOG_NIFTY, 0},
      {{"/nif", "/abc"}, LOG_ABCNET, 0},
      {{"/oldnif"}, LOG_NIFTY, 1},
      {{"/oldnif", "/nif"}, LOG_NIFTY, 1},  // /nif leaves the layout alone
      {{"/oldnif", "/newnif"}, LOG_NIFTY, 0},
      {{"/oldnif", "/ksi"}, LOG_LYRIC, 1},
      {{"/kzd", "/g", "/@", "x.log"}, LOG_KZ, 0},
  };
  for (const auto& c : cases) {
    int kind = 0, old_nifty = 0;
    // The result is dropped here; the two checks after the loop cover it.
    for (const char* a : c.args) apply_kind_option(option_word(a), kind, old_nifty);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(old_nifty, c.old_nifty);
  }
  // Starts afresh to check the return value: false for an option that is not about the kind, true
  // for one that is.
  int kind = 0, old_nifty = 0;
  EXPECT_FALSE(apply_kind_option(OptionWord::TEXT_ONLY, kind, old_nifty));
  EXPECT_TRUE(apply_kind_option(OptionWord::AWATALK, kind, old_nifty));
}

// decide_kind relies on this split. The extension starts at the last dot of the last component, so
// "nifty.forum.log" keeps "nifty.forum" as its base and the dot in "dir.d/name" does not count. A
// leading dot starts no extension, and the directory keeps its final slash.
TEST(SplitFileName, Parts) {
  const struct {
    const char* path;
    const char* dir;
    const char* base;
    const char* ext;
  } cases[] = {
      {"a.txt", "", "a", ".txt"},
      {"LOG/A.TXT", "LOG/", "A", ".TXT"},
      {"/home/u/logs/", "/home/u/logs/", "", ""},
      {"/home/u/nifty.forum.log", "/home/u/", "nifty.forum", ".log"},
      {"dir.d/name", "dir.d/", "name", ""},
      {".hidden", "", ".hidden", ""},
      {"longbasename.longext", "", "longbasename", ".longext"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const SplitName s = split_file_name(c.path);
    EXPECT_EQ(s.dir, c.dir);
    EXPECT_EQ(s.base, c.base);
    EXPECT_EQ(s.ext, c.ext);
  }
}

// `given` is the kind before the name is looked at. It survives only when nothing matches:
// "memo.txt" keeps LOG_AWATALK, while "songs.KSI" turns LOG_KZ into LOG_LYRIC. Rows that match two
// tests, such as "awa0101.nif", pin the order and fail if the tests in decide_kind are rearranged.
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

}  // namespace
