#include "shell/mark_store.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

#include "logindex/mark_file.h"
#include "logindex/read_marks.h"
#include "logindex/title_index.h"
#include "logopen/log_state.h"
#include "settings/settings.h"
#include "tests/test_support.h"

namespace {

std::string awatalk_log(uint32_t count, const std::string& first = "t0") {
  std::string bytes;
  for (uint32_t i = 0; i < count; ++i)
    bytes += "Subject: " + (i == 0 ? first : "t" + std::to_string(i)) + "\nbody\n\n";
  return bytes;
}

class MarkStore : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_settings();
    g_readMarks = 1;
    g_historyPath = dir_.file("tnl_hist.dat");
    g_fileName = dir_.file("room.log");
  }
  void TearDown() override {
    g_logFile.close();
    reset_log_state();
    g_titleCount = 0;
    reset_settings();
  }
  void open(const std::string& bytes) {
    g_logFile.close();
    write_bytes(g_fileName, bytes);
    g_kind = LOG_AWATALK;
    ASSERT_TRUE(g_logFile.open(g_fileName, StreamMode::Read));
    ASSERT_EQ(scan_title_index(open_log_rules(), TitleScanHooks{}), TITLE_SCAN_DONE);
  }
  std::string file() const { return marks_path(g_historyPath, g_fileName); }
  ScratchDir dir_;
};

TEST_F(MarkStore, NamedByTheLogBesideTheHistory) {
  EXPECT_EQ(marks_path("/h/tnl_hist.dat", "a.log").rfind("/h/tnl_mark_", 0), 0u);
  EXPECT_EQ(marks_path("/h/tnl_hist.dat", "a.log").size(), 12u + 16 + 4);
  EXPECT_NE(marks_path("/h/tnl_hist.dat", "a.log"), marks_path("/h/tnl_hist.dat", "b.log"));
  EXPECT_EQ(marks_path("", "a.log"), "");
}

// Marks kept across runs; a log grown keeps them silently, a log rewritten says once how
// many it dropped.
TEST_F(MarkStore, KeptAcrossRunsAndToldWhenDropped) {
  open(awatalk_log(10));
  std::string note = "x";
  MessageMarks base = load_marks(&note);
  EXPECT_EQ(note, "");
  EXPECT_EQ(unread_count(), 10u);
  set_message_read(2, true);
  set_message_flagged(7, true);
  ASSERT_TRUE(save_marks(base));

  open(awatalk_log(12));
  base = load_marks(&note);
  EXPECT_EQ(note, "");
  EXPECT_TRUE(message_read(2));
  EXPECT_TRUE(message_flagged(7));
  EXPECT_EQ(unread_count(), 11u);
  ASSERT_TRUE(save_marks(base));

  open(awatalk_log(12, "changed"));
  base = load_marks(&note);
  EXPECT_NE(note, "");
  EXPECT_EQ(unread_count(), 12u);
  ASSERT_TRUE(save_marks(base));
  base = load_marks(&note);
  EXPECT_EQ(note, "");  // said once: the file now holds the log as it is

  // Off, nothing is kept or read.
  g_readMarks = 0;
  set_message_read(0, true);
  EXPECT_TRUE(save_marks(base));
  base = load_marks(&note);
  EXPECT_FALSE(message_read(0));
}

// Two runs on one log, each loaded before the other saved: each save puts only its own
// changes (read and unread, flag and no flag) over the file as it is, so both survive;
// a message both changed goes the way of the one that saved last.
TEST_F(MarkStore, TwoRunsKeepEachOthersChanges) {
  open(awatalk_log(70));
  MessageMarks base = load_marks(nullptr);
  for (const uint32_t i : {1u, 2u, 65u}) set_message_read(i, true);
  set_message_flagged(3, true);
  ASSERT_TRUE(save_marks(base));  // the file: 1 2 65 read, 3 flagged

  // Run A and run B both load that file.
  MessageMarks a_base = load_marks(nullptr);
  MessageMarks a = g_messageMarks;
  MessageMarks b_base = load_marks(nullptr);

  // B: 1 unread, 66 read, 3 unflagged, 4 flagged, 2 unread; saves first.
  set_message_read(1, false);
  set_message_read(66, true);
  set_message_flagged(3, false);
  set_message_flagged(4, true);
  set_message_read(2, false);
  ASSERT_TRUE(save_marks(b_base));

  // A: 0 read, 69 flagged, 2 unread then read again (no change); saves last.
  g_messageMarks = a;
  set_message_read(0, true);
  set_message_flagged(69, true);
  set_message_read(2, false);
  set_message_read(2, true);
  ASSERT_TRUE(save_marks(a_base));
  // What A holds after its save is what the file holds.
  EXPECT_TRUE(message_read(66));
  EXPECT_TRUE(message_flagged(4));

  load_marks(nullptr);
  for (uint32_t i = 0; i < 70; ++i) {
    const bool read = i == 0 || i == 65 || i == 66;
    EXPECT_EQ(message_read(i), read) << i;
    EXPECT_EQ(message_flagged(i), i == 4 || i == 69) << i;
  }

  // A saves again with a change of its own: B's marks, now A's base, stay.
  set_message_read(5, true);
  ASSERT_TRUE(save_marks(a_base));
  load_marks(nullptr);
  EXPECT_TRUE(message_read(5));
  EXPECT_TRUE(message_read(66));
  EXPECT_FALSE(message_read(1));

  // A file gone meanwhile: this run's marks are written whole.
  ASSERT_EQ(std::remove(file().c_str()), 0);
  set_message_flagged(6, true);
  ASSERT_TRUE(save_marks(a_base));
  load_marks(nullptr);
  EXPECT_TRUE(message_flagged(6));
  EXPECT_TRUE(message_read(66));
}

// A run killed while it writes the file leaves the old file or the new one, whole.
TEST_F(MarkStore, KilledWhileWritingLeavesAWholeFile) {
  open(awatalk_log(5000));
  MessageMarks base = load_marks(nullptr);
  ASSERT_TRUE(save_marks(base));
  for (int round = 0; round < 20; ++round) {
    const pid_t pid = start_child([&base] {
      for (uint32_t i = 0;; ++i) {
        set_message_read(i % g_titleCount, true);
        save_marks(base);
      }
      return 0;
    });
    usleep(static_cast<useconds_t>(2000 + 1500 * round));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    std::string note;
    load_marks(&note);
    EXPECT_EQ(note, "") << round;
    EXPECT_EQ(place_marks(read_bytes(file()), g_fileName).kept, 5000u) << round;
  }
}

}  // namespace
