#include "replypad/pad_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

#include "tests/test_support.h"

namespace {

// A pad of old entries ("old\r\n" and a mark), the journal of a run that appends "new
// entry\r\n" to it, and what the next run finds.
class PadJournalTest : public testing::Test {
 protected:
  void SetUp() override {
    journal_fd_ = open(dir_.file("kelpa.pad.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(journal_fd_, 0);
  }
  void TearDown() override { close(journal_fd_); }

  std::string pad() const { return dir_.file("kelpa.pad"); }

  // The journal a run writes before it appends ENTRY to `before`.
  PadJournal journal_for(const std::string& before, bool created = false) const {
    struct stat st;
    EXPECT_EQ(stat(pad().c_str(), &st), 0);
    PadJournal j;
    j.device = st.st_dev;
    j.inode = st.st_ino;
    j.mark = !before.empty() && before.back() == PAD_EOF_MARK;
    j.start = static_cast<long long>(before.size()) - (j.mark ? 1 : 0);
    j.created = created;
    j.end = j.start + static_cast<long long>(ENTRY.size());
    return j;
  }

  static inline const std::string OLD = "old\r\n";
  static inline const std::string ENTRY = "new entry\r\n";

  ScratchDir dir_;
  int journal_fd_ = -1;
};

TEST_F(PadJournalTest, AHalfEntryIsTakenBackOnlyFromThePadAsTheRunLeftIt) {
  const std::string marked = OLD + "\x1A";
  struct Case {
    const char* what;
    std::string before;               // the pad the run found
    std::optional<std::string> left;  // what the next run finds; nullopt: no pad
    bool replaced;                    // the name leads to another file by then
    std::optional<std::string> after;
  };
  const Case cases[] = {
      {"half an entry: cut off, the mark back", marked, OLD + ENTRY.substr(0, 4), false, marked},
      {"the mark cut off, nothing written yet", marked, OLD, false, marked},
      {"ended before the mark was cut: as it was", marked, marked, false, marked},
      {"a pad without a mark", OLD, OLD + ENTRY.substr(0, 1), false, OLD},
      {"the entry whole: kept", marked, OLD + ENTRY, false, OLD + ENTRY},
      {"longer than the whole entry: changed since", marked, OLD + ENTRY + "more\r\n", false,
       OLD + ENTRY + "more\r\n"},
      {"shorter than the old entries: changed since", marked, "ol", false, "ol"},
      {"another file at the name", marked, OLD + "ne", true, OLD + "ne"},
      {"the pad gone", marked, std::nullopt, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(pad().c_str());
    write_bytes(pad(), c.before);
    ASSERT_TRUE(write_pending(journal_fd_, journal_for(c.before)));
    // Moved away, not removed, so that the new file cannot have its inode.
    if (c.replaced) {
      ASSERT_EQ(rename(pad().c_str(), dir_.file("moved").c_str()), 0);
    }
    if (c.left) {
      const int fd = open(pad().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ASSERT_EQ(write(fd, c.left->data(), c.left->size()), static_cast<ssize_t>(c.left->size()));
      close(fd);
    } else {
      unlink(pad().c_str());
    }
    EXPECT_TRUE(roll_back_half_entry(pad(), journal_fd_));
    EXPECT_EQ(std::filesystem::exists(pad()), c.after.has_value());
    if (c.after) {
      EXPECT_EQ(read_bytes(pad()), *c.after);
    }
    PadJournal left;
    EXPECT_FALSE(read_pending(journal_fd_, &left));
  }
}

TEST_F(PadJournalTest, APadTheRunCreatedGoesAgain) {
  write_bytes(pad(), "");
  ASSERT_TRUE(write_pending(journal_fd_, journal_for("", true)));
  write_bytes(pad(), ENTRY.substr(0, 3));
  EXPECT_TRUE(roll_back_half_entry(pad(), journal_fd_));
  EXPECT_FALSE(std::filesystem::exists(pad()));
}

// The journal is a record of one size, written over the one before; what does not read as
// a pending record whole is idle, and then nothing is done to the pad.
TEST_F(PadJournalTest, OnlyAWholePendingRecordCounts) {
  write_bytes(pad(), OLD + "ne");
  const PadJournal j = journal_for(OLD);
  ASSERT_TRUE(write_pending(journal_fd_, j));
  struct stat st;
  ASSERT_EQ(fstat(journal_fd_, &st), 0);
  EXPECT_EQ(st.st_size, static_cast<off_t>(JOURNAL_RECORD_SIZE));
  PadJournal read_back;
  ASSERT_TRUE(read_pending(journal_fd_, &read_back));
  EXPECT_EQ(read_back.inode, j.inode);
  EXPECT_EQ(read_back.end, j.end);

  char record[JOURNAL_RECORD_SIZE];
  ASSERT_EQ(pread(journal_fd_, record, sizeof record, 0), static_cast<ssize_t>(sizeof record));
  const std::string whole(record, sizeof record);
  const std::string cut_short[] = {whole.substr(0, whole.find(' ', 30)), "pending", "",
                                   "pending 1 2 3 4 5 6 x", "idle"};
  for (const std::string& text : cut_short) {
    SCOPED_TRACE(text);
    ASSERT_EQ(ftruncate(journal_fd_, 0), 0);
    ASSERT_EQ(pwrite(journal_fd_, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    EXPECT_FALSE(read_pending(journal_fd_, &read_back));
    EXPECT_TRUE(roll_back_half_entry(pad(), journal_fd_));
    EXPECT_EQ(read_bytes(pad()), OLD + "ne");
  }
  ASSERT_TRUE(write_idle(journal_fd_));
  ASSERT_EQ(fstat(journal_fd_, &st), 0);
  EXPECT_EQ(st.st_size, static_cast<off_t>(JOURNAL_RECORD_SIZE));
}

}  // namespace
