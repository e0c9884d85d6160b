/*
 * Checks option recognition, the combined effect of several options, and the splitting of file
 * names, with a table of cases for each. The kind tests feed option_word's result straight into
 * apply_kind_option, so they cover the two working together.
 */
#include "shell/options.h"

#include <gtest/gtest.h>
#include <vector>

#include "logopen/log_kind.h"
#include "text/file_name.h"

namespace {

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
    // Names the argument in a failure message, since the cases share one EXPECT_EQ line.
    SCOPED_TRACE(c.arg);
    EXPECT_EQ(option_word(c.arg), c.word);
  }
}

// Runs whole argument lists, because the result depends on their order: /abc /nif ends as
// LOG_NIFTY, the reverse as LOG_ABCNET.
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
    // Both values start again at 0 for each case, so an old_nifty of 1 can come only from /oldnif
    // in that list.
    int kind = 0, old_nifty = 0;
    // Words that are no kind option are passed in too: /g, /@ and x.log after /kzd must leave
    // LOG_KZ in place.
    for (const char* a : c.args) apply_kind_option(option_word(a), kind, old_nifty);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(old_nifty, c.old_nifty);
  }
  // The loop ignores the return value, so it is checked here for one word of either sort.
  int kind = 0, old_nifty = 0;
  EXPECT_FALSE(apply_kind_option(OptionWord::TEXT_ONLY, kind, old_nifty));
  EXPECT_TRUE(apply_kind_option(OptionWord::AWATALK, kind, old_nifty));
}

// The directory keeps its slash and the extension its dot. The last dot of the final component
// splits it, so nifty.forum.log gives nifty.forum and .log, while the dot in dir.d/name or at the
// start of .hidden does not count.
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

}  // namespace
