// Read marks on a real terminal: what each TNL_READ_WHEN marks read, as the list's rows
// show it and as --export gives it afterwards from the file the viewer kept; and two
// viewers on one log at once, each keeping what the other marked.
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/test_support.h"
#include "tests/tmux_pane.h"
#include "text/shell_quote.h"

namespace {

// Four Awa-talk messages: three of 30 lines (more than a page), the third of one.
std::string marks_log() {
  std::string bytes;
  for (const char* name : {"first", "second", "third", "fourth"}) {
    bytes += std::string("Subject: ") + name + "\r\n";
    const int lines = std::string(name) == "third" ? 1 : 30;
    for (int n = 0; n < lines; ++n) bytes += std::string(name) + " " + std::to_string(n) + "\r\n";
  }
  return bytes;
}

class MarksOnTerminal : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
    write_bytes(log(), marks_log());
    history_ = dir_.path() + "/";
  }
  std::string log() const { return dir_.file("awa.txt"); }
  std::string speech() const { return dir_.file("speech.log"); }
  std::vector<std::string> env() const {
    return {"VQDEF=" + dir_.file("VQ.DEF"), "TNL_HIST=" + history_};
  }
  // The viewer on the log, with the history (and the marks) in the scratch directory.
  std::string viewer(const std::string& term) const {
    std::string command = "TERM=" + term + " TANLOG_SPEECH=log:" + shell_quote(speech());
    for (const std::string& e : env()) {
      const size_t is = e.find('=');
      command += " " + e.substr(0, is + 1) + shell_quote(e.substr(is + 1));
    }
    return command + " " + shell_quote(TANLOG_BIN) + " /awa " + shell_quote(log()) +
           "; echo \"EXIT=$?\"; sleep 60";
  }
  RunResult tanlog(std::vector<std::string> args, std::vector<std::string> env) const {
    args.insert(args.begin(), TANLOG_BIN);
    args.push_back("/awa");
    args.push_back(log());
    return run_program(args, env);
  }
  // The "read" field of each record of --export jsonl.
  std::vector<bool> exported_read() const {
    const RunResult r = tanlog({"--export", "jsonl"}, env());
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<bool> read;
    for (size_t at = 0; (at = r.out.find("\"read\":", at)) != std::string::npos; ++at)
      read.push_back(r.out.compare(at + 7, 5, "true}") == 0);
    return read;
  }
  ScratchDir dir_;
  std::string history_;  // the history place, where the marks are kept
};

// Waits for the title list of the log (its four rows).
bool list_shown(const TmuxPane& pane) {
  return pane.wait_for([&](const std::string&) {
    return pane.row(5).find("Subject: first") != std::string::npos &&
           pane.row(8).find("Subject: fourth") != std::string::npos;
  });
}

// The read mark column of the list's rows 5-8: true where the "*" is gone.
std::vector<bool> rows_read(const TmuxPane& pane) {
  std::vector<bool> read;
  for (int row = 5; row <= 8; ++row) read.push_back(pane.row(row).rfind("│ ", 0) == 0);
  return read;
}

// Over the four messages: the first opened and closed on its first page, the second paged
// to its last, the third marked with M in the list, the fourth read aloud to its end.
// Each setting marks read what it says (open: all; end: all but the first; key: M only),
// the rows show it, and --export gives the same marks from the file the viewer kept.
TEST_F(MarksOnTerminal, WhatEachSettingMarksRead) {
  const struct {
    const char* when;
    const char* term;
    std::vector<bool> read;
  } cases[] = {
      {"open", "tmux-256color", {true, true, true, true}},
      {"end", "screen-256color", {false, true, true, true}},
      {"key", "xterm", {false, false, true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    std::remove(speech().c_str());
    write_bytes(dir_.file("VQ.DEF"), std::string("TNL_VDM_STOP\t1\r\nTNL_SPEAK_LIST\t1\r\n") +
                                         "TNL_READ_WHEN\t" + c.when + "\r\n");
    history_ = dir_.file(c.when) + "/";  // a history place without marks yet
    mkdir(history_.c_str(), 0700);

    TmuxPane pane(viewer(c.term));
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(list_shown(pane)) << pane.screen();
    // On by default: every row starts unread, and 未読 is said before the title.
    EXPECT_EQ(rows_read(pane), std::vector<bool>(4, false)) << pane.screen();
    pane.type("i");
    ASSERT_TRUE(pane.wait_for([&](const std::string&) {
      return speech_log_says(speech(), "4件中1件目 未読 4件");
    })) << read_bytes(speech());
    EXPECT_TRUE(speech_log_says(speech(), "未読 Subject: first")) << read_bytes(speech());

    ASSERT_TRUE(pane.press("Enter", "first 0")) << pane.screen();
    pane.key("Escape");
    ASSERT_TRUE(list_shown(pane)) << pane.screen();
    pane.type("Down");
    ASSERT_TRUE(pane.press("Enter", "second 0")) << pane.screen();
    ASSERT_TRUE(pane.press("PageDown", "second 29")) << pane.screen();
    pane.key("Escape");
    ASSERT_TRUE(list_shown(pane)) << pane.screen();
    pane.type("Down");
    pane.key("m");
    ASSERT_TRUE(wait_for_result_row(pane, "既読")) << pane.screen();
    pane.type("Down");
    ASSERT_TRUE(pane.press("Enter", "fourth 0")) << pane.screen();
    pane.key("Home");  // read aloud from here, to the end of the log
    ASSERT_TRUE(wait_for_result_row(pane, "ログの終わり")) << pane.screen();
    EXPECT_TRUE(speech_log_says(speech(), "fourth 29")) << read_bytes(speech());
    pane.key("Escape");
    ASSERT_TRUE(list_shown(pane)) << pane.screen();
    EXPECT_EQ(rows_read(pane), c.read) << pane.screen();
    pane.key("q");
    ASSERT_TRUE(pane.wait_for_text("EXIT=0")) << pane.screen();

    EXPECT_EQ(exported_read(), c.read);
  }
}

// Two viewers on the log at once, each started before the other ended: the first reads
// the first message; the second flags the second and marks the third read, and ends
// first. The one that ends last keeps the other's marks as well as its own. --export
// gives each record's read mark and changes nothing else; mbox marks the read messages
// "Status: RO" and is as it was without marks.
TEST_F(MarksOnTerminal, TwoViewersKeepEachOthersMarks) {
  write_bytes(dir_.file("VQ.DEF"), "TNL_VDM_STOP\t1\r\n");
  const std::vector<std::string> no_history = {"VQDEF=" + dir_.file("VQ.DEF"), "TNL_HIST="};
  const RunResult unmarked_jsonl = tanlog({"--export", "jsonl"}, no_history);
  const RunResult unmarked_mbox = tanlog({"--export", "mbox"}, no_history);
  ASSERT_EQ(unmarked_jsonl.status, 0) << unmarked_jsonl.err;
  EXPECT_EQ(unmarked_mbox.out.find("Status:"), std::string::npos);

  TmuxPane a(viewer("tmux-256color"));
  TmuxPane b(viewer("xterm"));
  ASSERT_TRUE(a.started() && b.started());
  ASSERT_TRUE(list_shown(a)) << a.screen();
  ASSERT_TRUE(list_shown(b)) << b.screen();
  ASSERT_TRUE(a.press("Enter", "first 0")) << a.screen();
  a.key("Escape");
  ASSERT_TRUE(list_shown(a)) << a.screen();
  b.type("Down");
  b.key("b");
  ASSERT_TRUE(wait_for_result_row(b, "印を付けました")) << b.screen();
  b.type("Down");
  b.key("m");
  ASSERT_TRUE(wait_for_result_row(b, "既読")) << b.screen();
  b.key("q");
  ASSERT_TRUE(b.wait_for_text("EXIT=0")) << b.screen();
  a.key("q");
  ASSERT_TRUE(a.wait_for_text("EXIT=0")) << a.screen();

  const std::vector<bool> read = {true, false, true, false};
  EXPECT_EQ(exported_read(), read);
  TmuxPane again(viewer("screen-256color"));
  ASSERT_TRUE(again.started());
  ASSERT_TRUE(list_shown(again)) << again.screen();
  EXPECT_EQ(again.row(5).rfind("│  Subject: first", 0), 0u) << again.screen();
  EXPECT_EQ(again.row(6).rfind("│*!Subject: second", 0), 0u) << again.screen();
  EXPECT_EQ(again.row(7).rfind("│  Subject: third", 0), 0u) << again.screen();
  EXPECT_EQ(again.row(8).rfind("│* Subject: fourth", 0), 0u) << again.screen();
  again.key("q");
  ASSERT_TRUE(again.wait_for_text("EXIT=0")) << again.screen();

  // The records with marks are those without, but for "read".
  std::string jsonl = tanlog({"--export", "jsonl"}, env()).out;
  for (size_t at = 0; (at = jsonl.find("\"read\":true}", at)) != std::string::npos;)
    jsonl.replace(at, 12, "\"read\":false}");
  EXPECT_EQ(jsonl, unmarked_jsonl.out);
  std::string mbox = tanlog({"--export", "mbox"}, env()).out;
  size_t marked = 0;
  for (size_t at = 0; (at = mbox.find("Status: RO\n", at)) != std::string::npos; ++marked)
    mbox.erase(at, 11);
  EXPECT_EQ(marked, 2u);
  EXPECT_EQ(mbox, unmarked_mbox.out);

  // Marks off: nothing read, nothing marked in mbox.
  write_bytes(dir_.file("VQ.DEF"), "TNL_READ_MARKS\t0\r\n");
  EXPECT_EQ(exported_read(), std::vector<bool>(4, false));
  EXPECT_EQ(tanlog({"--export", "mbox"}, env()).out, unmarked_mbox.out);
}

}  // namespace
