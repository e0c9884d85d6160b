#include "text/break_guard.h"

#include <signal.h>
#include <unistd.h>

#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

// Write end of the pipe, set only in the child; a global because a cleanup takes no argument that
// could carry it.
int g_pipeOut = -1;
void note_a() { (void)!write(g_pipeOut, "a", 1); }
void note_b() { (void)!write(g_pipeOut, "b", 1); }
void note_signal() {
  char digits[4];
  const int sig = terminating_signal();
  // The number is turned into text by hand because snprintf is not async-signal-safe and this runs
  // in the handler. Signal 15 gives "15"; signal 1 gives "1", with digits[1] filled but not
  // written.
  const int n = sig >= 10 ? 2 : 1;
  digits[0] = static_cast<char>('0' + (n == 2 ? sig / 10 : sig));
  digits[1] = static_cast<char>('0' + sig % 10);
  (void)!write(g_pipeOut, digits, static_cast<size_t>(n));
}

// A cleanup that cannot finish (it would wait on a process that does not answer) and ends
// the program as its termination ends.
void note_and_end() {
  (void)!write(g_pipeOut, "e", 1);
  end_termination();
}
// A termination signal while the cleanups run.
void note_and_raise_term() {
  (void)!write(g_pipeOut, "t", 1);
  raise(SIGTERM);
}

struct ChildResult {
  int signal = 0;  // the signal that ended the child, 0 if it exited
  int status = -1;
  std::string notes;
};

// Runs `body` in a child process, which reports through g_pipeOut.
ChildResult in_child(const std::function<void()>& body) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    g_pipeOut = fds[1];
    body();
    // Leaves without running the exit handlers or flushing the stdio buffers inherited from the
    // test program.
    _exit(0);
  }
  // While the parent held this end open, read() would never report the end of the pipe and the
  // loop below would hang.
  close(fds[1]);
  ChildResult r;
  char buf[64];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) r.notes.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  if (WIFSIGNALED(st)) r.signal = WTERMSIG(st);
  if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
  return r;
}

TEST(BreakGuard, QuitIsIgnored) {
  ChildResult r = in_child([] {
    install_break_guard();
    install_break_guard();  // a second call changes nothing
    raise(SIGQUIT);
    (void)!write(g_pipeOut, "alive", 5);
  });
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.notes, "alive");
}

TEST(BreakGuard, RemoveGivesTheOldHandlersBack) {
  ChildResult r = in_child([] {
    install_break_guard();
    remove_break_guard();
    remove_break_guard();
    raise(SIGINT);
    (void)!write(g_pipeOut, "alive", 5);
  });
  // With the old disposition back, SIGINT ends the child inside raise(), so "alive" is not
  // written.
  EXPECT_EQ(r.signal, SIGINT);
  EXPECT_EQ(r.notes, "");
}

// Registering note_a again must not move it to the newest place: SIGTERM gives "ba15", where a
// move would give "ab15".
TEST(BreakGuard, TerminationRunsCleanupsNewestFirstThenEnds) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(sig);
    ChildResult r = in_child([sig] {
      install_break_guard();
      add_termination_cleanup(note_signal);
      add_termination_cleanup(note_a);
      add_termination_cleanup(note_b);
      add_termination_cleanup(note_a);  // already there
      raise(sig);
      (void)!write(g_pipeOut, "alive", 5);
    });
    EXPECT_EQ(r.signal, sig);
    // Newest first, and every cleanup knows the signal.
    EXPECT_EQ(r.notes, "ba" + std::to_string(sig));
  }
}

TEST(BreakGuard, RemovedCleanupDoesNotRun) {
  ChildResult r = in_child([] {
    install_break_guard();
    add_termination_cleanup(note_a);
    add_termination_cleanup(note_b);
    // Takes out the older entry, so note_b has to survive being shifted into its slot.
    remove_termination_cleanup(note_a);
    raise(SIGTERM);
  });
  EXPECT_EQ(r.signal, SIGTERM);
  EXPECT_EQ(r.notes, "b");
}

TEST(BreakGuard, EndWithCleanupsRunsThemNewestFirstThenExitsWithTheStatus) {
  ChildResult r = in_child([] {
    install_break_guard();
    add_termination_cleanup(note_signal);
    add_termination_cleanup(note_a);
    add_termination_cleanup(note_b);
    end_with_cleanups(3);
  });
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 3);
  // No signal is terminating.
  EXPECT_EQ(r.notes, "ba0");
}

TEST(BreakGuard, ATerminationSignalMeanwhileIsHeldUntilTheEnd) {
  ChildResult r = in_child([] {
    install_break_guard();
    add_termination_cleanup(note_a);
    add_termination_cleanup(note_and_raise_term);
    end_with_cleanups(3);
  });
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.notes, "ta");
}

TEST(BreakGuard, ACleanupThatCannotFinishEndsAsItsTerminationEnds) {
  const struct {
    const char* what;
    int sig;     // raised, or 0 for end_with_cleanups(3)
    int signal;  // the child's end
    int status;
  } cases[] = {{"by SIGTERM", SIGTERM, SIGTERM, -1},
               {"by SIGHUP", SIGHUP, SIGHUP, -1},
               {"with a status", 0, 0, 3}};
  for (const auto& c : cases) {
    ChildResult r = in_child([&c] {
      install_break_guard();
      add_termination_cleanup(note_a);  // older: it does not get to run
      add_termination_cleanup(note_and_end);
      if (c.sig != 0)
        raise(c.sig);
      else
        end_with_cleanups(3);
    });
    EXPECT_EQ(r.signal, c.signal) << c.what;
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.notes, "e") << c.what;
  }
}

}  // namespace
