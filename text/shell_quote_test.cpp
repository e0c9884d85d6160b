/*
 * Checks the quoting twice: against exact expected strings, and by passing names through a real
 * shell and comparing the bytes that come out.
 */
#include "text/shell_quote.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "console/system_services.h"
#include "tests/test_support.h"

namespace {

TEST(ShellQuote, Forms) {
  EXPECT_EQ(shell_quote("abc.log"), "abc.log");
  EXPECT_EQ(shell_quote("/home/u/log/a-1.txt"), "/home/u/log/a-1.txt");
  EXPECT_EQ(shell_quote(""), "''");
  EXPECT_EQ(shell_quote("a b"), "'a b'");
  EXPECT_EQ(shell_quote("it's"), "'it'\\''s'");
  // Unquoted, a leading ~ could be expanded to a home directory.
  EXPECT_EQ(shell_quote("~x"), "'~x'");
  EXPECT_EQ(shell_quote("a=b"), "'a=b'");
}

// Every name comes back from the shell as one word, byte for byte, and runs nothing.
TEST(ShellQuote, RoundTripThroughTheShell) {
  ScratchDir dir;
  const std::string names[] = {"plain",
                               "with space",
                               "it's",
                               "\"double\"",
                               "semi;colon",
                               "$(touch pwned)",
                               "`touch pwned`",
                               "back\\slash",
                               "star*",
                               "new\nline",
                               "-dash",
                               "\xe3\x83\x86\xe3\x82\xb9",
                               "'",
                               "''",
                               "a'b'c",
                               "!bang",
                               "&amp",
                               "|pipe",
                               "<in",
                               ">out"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string out = dir.file("out");
    // The cd makes a stray `touch pwned` land in the scratch directory, where the checks after the
    // loop look for it. printf %s writes its argument with no added newline and leaves backslashes
    // alone, so the file can be compared byte for byte.
    const std::string cmd = "cd " + shell_quote(dir.path()) + " && printf %s " + shell_quote(name) +
                            " > " + shell_quote(out);
    ASSERT_EQ(run_command(cmd), 0);
    EXPECT_EQ(read_bytes(out), name);
  }
  EXPECT_TRUE(read_bytes(dir.file("pwned")).empty());
  struct stat st;
  // touch creates an empty file, which also reads as no bytes, so only a failing stat shows that
  // the command did not run.
  EXPECT_NE(stat(dir.file("pwned").c_str(), &st), 0);
}

}  // namespace
