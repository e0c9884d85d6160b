#include "logindex/mark_file.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "logindex/read_marks.h"
#include "logindex/title_index.h"
#include "logopen/log_state.h"
#include "tests/test_support.h"

namespace {

// An Awa-talk log of `count` messages, "Subject: tN" each; `renamed` gets another title.
std::string awatalk_log(uint32_t count, uint32_t renamed = UINT32_MAX) {
  std::string bytes;
  for (uint32_t i = 0; i < count; ++i)
    bytes += "Subject: " + std::string(i == renamed ? "x" : "t") + std::to_string(i) +
             "\nbody of it\n\n";
  return bytes;
}

class MarkFile : public ::testing::Test {
 protected:
  void open(const std::string& bytes) {
    g_logFile.close();
    write_bytes(path_, bytes);
    g_kind = LOG_AWATALK;
    ASSERT_TRUE(g_logFile.open(path_, StreamMode::Read));
    ASSERT_EQ(scan_title_index(open_log_rules(), TitleScanHooks{}), TITLE_SCAN_DONE);
  }
  void TearDown() override {
    g_logFile.close();
    reset_log_state();
    g_titleCount = 0;
  }
  // Marks on a log of 3000 messages: every third read, every hundredth flagged.
  std::string marked_text() {
    open(awatalk_log(3000));
    reset_message_marks(g_titleCount);
    for (uint32_t i = 0; i < g_titleCount; i += 3) set_message_read(i, true);
    for (uint32_t i = 0; i < g_titleCount; i += 100) set_message_flagged(i, true);
    return mark_file_text("log.txt");
  }
  static void expect_marks_up_to(uint32_t kept) {
    for (uint32_t i = 0; i < g_titleCount; ++i) {
      ASSERT_EQ(message_read(i), i < kept && i % 3 == 0) << i;
      ASSERT_EQ(message_flagged(i), i < kept && i % 100 == 0) << i;
    }
  }
  ScratchDir dir_;
  std::string path_ = dir_.file("log.txt");
};

TEST_F(MarkFile, RoundTrip) {
  const std::string text = marked_text();
  EXPECT_EQ(text.rfind("tanlog-marks 1\nlog log.txt\ntitles 3000\nanchor 3ff ", 0), 0u);
  const MarksPlaced placed = place_marks(text, "log.txt");
  EXPECT_TRUE(placed.usable);
  EXPECT_EQ(placed.kept, 3000u);
  EXPECT_EQ(placed.dropped, 0u);
  expect_marks_up_to(3000);
  EXPECT_EQ(unread_count(), 2000u);
  // The same with CR LF line ends, as the state files are written.
  std::string crlf;
  for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(place_marks(crlf, "log.txt").kept, 3000u);
}

// A file cut anywhere, or changed in any part, is ignored: every message unread.
TEST_F(MarkFile, TruncatedOrCorruptFilesIgnored) {
  const std::string text = marked_text();
  const size_t read_at = text.find("read ");
  std::vector<std::string> bad = {"", "garbage\n", text.substr(0, text.size() / 2),
                                  text.substr(0, text.size() - 4), text + "x\n"};
  for (const auto& [from, to] :
       std::vector<std::pair<std::string, std::string>>{{"tanlog-marks 1", "tanlog-marks 2"},
                                                        {"titles 3000", "titles 3001"},
                                                        {"titles 3000", "titles 99999999999"},
                                                        {"anchor 3ff", "anchor 3fg"},
                                                        {"anchor 3ff", "anchor 7ff"},
                                                        {"flag ", "flag x"}}) {
    std::string changed = text;
    changed.replace(changed.find(from), from.size(), to);
    bad.push_back(changed);
  }
  std::string bad_digit = text;
  bad_digit[read_at + 7] = 'g';
  bad.push_back(bad_digit);
  for (const std::string& b : bad) {
    const MarksPlaced placed = place_marks(b, "log.txt");
    EXPECT_FALSE(placed.usable) << b.substr(0, 60);
    EXPECT_EQ(unread_count(), 3000u);
  }
  EXPECT_FALSE(place_marks(text, "other.txt").usable);  // another log's file
}

TEST_F(MarkFile, GrownLogKeepsItsMarks) {
  const std::string text = marked_text();
  open(awatalk_log(3050));
  const MarksPlaced placed = place_marks(text, "log.txt");
  EXPECT_TRUE(placed.usable);
  EXPECT_EQ(placed.kept, 3000u);
  EXPECT_EQ(placed.dropped, 0u);
  expect_marks_up_to(3000);  // the new messages unread
  EXPECT_EQ(g_messageMarks.count, 3050u);
}

// A log rewritten before its end keeps the marks up to the stretch of titles that
// changed; one cut short keeps those its anchors still place.
TEST_F(MarkFile, RewrittenLogDropsWhatItCannotPlace) {
  const std::string text = marked_text();
  open(awatalk_log(3000, 2100));  // a title in the third stretch of 1024
  MarksPlaced placed = place_marks(text, "log.txt");
  EXPECT_TRUE(placed.usable);
  EXPECT_EQ(placed.kept, 2048u);
  EXPECT_EQ(placed.dropped, 952u);
  expect_marks_up_to(2048);
  open(awatalk_log(5, 0));  // its first title changed
  placed = place_marks(text, "log.txt");
  EXPECT_EQ(placed.kept, 0u);
  EXPECT_EQ(placed.dropped, 3000u);
  EXPECT_EQ(unread_count(), 5u);
  open(awatalk_log(2000));  // cut short
  EXPECT_EQ(place_marks(text, "log.txt").kept, 1024u);
}

}  // namespace
