/*
 * Runs the services against the real system: real directories, the test program's own path and
 * commands executed by the shell. What a command did is judged by its exit status or by files it
 * leaves in a scratch directory. The current directory and the break guard belong to the whole
 * process, so the tests that change them restore them at their end.
 */
#include "console/system_services.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <string>

#include "tests/test_support.h"
#include "text/break_guard.h"
#include "text/shell_quote.h"

namespace {

// The expected paths are resolved first because getcwd and /proc/self/exe report paths without
// symbolic links; a path that does not resolve gives an empty string.
std::string real_path(const std::string& p) {
  char buf[PATH_MAX];
  return realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

TEST(SystemServices, DriveAndCurrentDirectory) {
  EXPECT_EQ(get_current_drive(), 0);
  ScratchDir dir;
  std::string before;
  ASSERT_EQ(get_current_dir(0, before), 1);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  std::string now;
  EXPECT_EQ(get_current_dir(0, now), 1);
  EXPECT_EQ(now, real_path(dir.path()));
  ASSERT_EQ(chdir(before.c_str()), 0);
}

TEST(SystemServices, ProgramPath) {
  // The test program is built into the same directory as the programs.
  EXPECT_EQ(get_program_dir(), real_path(TANLOG_BIN_DIR));
  EXPECT_EQ(get_program_path(), real_path(TANLOG_BIN_DIR) + "/tanlog_tests");
}

TEST(RunCommand, ExitStatus) {
  EXPECT_EQ(run_command("true"), 0);
  EXPECT_EQ(run_command("exit 3"), 3);
  // $$ is the shell's own process id, so the shell itself dies from SIGTERM (15) and the result is
  // 143.
  EXPECT_EQ(run_command("kill -TERM $$"), 128 + 15);
  // 127 is the shell's own status for a command it cannot find, which differs from the -1 for a
  // shell that did not start.
  EXPECT_EQ(run_command("no-such-command-here 2>/dev/null"), 127);
}

TEST(RunCommand, WaitsForTheCommand) {
  ScratchDir dir;
  const std::string f = dir.file("late");
  // The delay matters: if run_command returned early, the file would not exist yet when it is
  // read.
  EXPECT_EQ(run_command("sleep 0.2; echo done > " + shell_quote(f)), 0);
  EXPECT_EQ(read_bytes(f), "done\n");
}

TEST(RunCommand, ProgramDirectoryComesLastInPath) {
  ScratchDir dir;
  const std::string f = dir.file("path");
  ASSERT_EQ(run_command("printf %s \"$PATH\" > " + shell_quote(f)), 0);
  const std::string path = read_bytes(f);
  const std::string own = get_program_dir();
  const char* user = getenv("PATH");
  EXPECT_EQ(path, path_with_dir(user, own));
  EXPECT_EQ(path.substr(path.size() - own.size()), own);
}

TEST(RunCommand, PathWithDir) {
  EXPECT_EQ(path_with_dir("/usr/bin:/bin", "/opt/t"), "/usr/bin:/bin:/opt/t");
  EXPECT_EQ(path_with_dir("/usr/bin:/opt/t", "/opt/t"), "/usr/bin:/opt/t");
  EXPECT_EQ(path_with_dir("/opt/t:/bin", "/opt/t"), "/opt/t:/bin");
  // "/opt/tt" merely begins with the directory, so it must not count as the same entry.
  EXPECT_EQ(path_with_dir("/opt/tt", "/opt/t"), "/opt/tt:/opt/t");
  EXPECT_EQ(path_with_dir("", "/opt/t"), "/opt/t");
  EXPECT_EQ(path_with_dir("/bin", ""), "/bin");
  EXPECT_NE(path_with_dir(nullptr, "/opt/t").find("/bin"), std::string::npos);
}

// The break guard ignores Ctrl-C here, but a command run meanwhile reacts to it as usual.
TEST(RunCommand, ChildGetsInterruptsBack) {
  const bool was = break_guard_installed();
  install_break_guard();
  // If the shell inherited the ignored SIGINT, it would go on to the sleep and return 0 instead of
  // 130.
  EXPECT_EQ(run_command("kill -INT $$; sleep 1"), 128 + 2);
  if (!was) remove_break_guard();
}

TEST(RunCommand, QuotedNameRunsNothingElse) {
  ScratchDir dir;
  // The name mixes both kinds of quotes, a semicolon and a command substitution. The command
  // changes into the scratch directory first, so a touch that escaped the quoting would leave its
  // file where the last two checks look.
  const std::string name = dir.file("it's a \"log\"; touch pwned $(touch pwned2).txt");
  write_bytes(name, "content\n");
  const std::string copy = dir.file("copy");
  ASSERT_EQ(run_command("cd " + shell_quote(dir.path()) + " && cat " + shell_quote(name) + " > " +
                        shell_quote(copy)),
            0);
  EXPECT_EQ(read_bytes(copy), "content\n");
  EXPECT_NE(access(dir.file("pwned").c_str(), F_OK), 0);
  EXPECT_NE(access(dir.file("pwned2").c_str(), F_OK), 0);
}

}  // namespace
