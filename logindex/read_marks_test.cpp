/*
 * Checks the marks at the edges of their 64-bit words and past the count; the marks are global, so
 * each reset starts them afresh.
 */
#include "logindex/read_marks.h"

#include <gtest/gtest.h>

namespace {

TEST(ReadMarks, BitsAcrossWordsAndTheUnreadCount) {
  // 130 bits take (130 + 63) / 64 = 3 words, the last holding only messages 128 and 129.
  reset_message_marks(130);
  EXPECT_EQ(unread_count(), 130u);
  for (const uint32_t i : {0u, 63u, 64u, 129u}) {
    EXPECT_FALSE(message_read(i));
    set_message_read(i, true);
    EXPECT_TRUE(message_read(i));
  }
  set_message_read(130, true);  // past the count: ignored
  EXPECT_EQ(unread_count(), 126u);
  set_message_read(63, false);
  EXPECT_EQ(unread_count(), 127u);
  EXPECT_FALSE(message_flagged(64));
  set_message_flagged(64, true);
  EXPECT_TRUE(message_flagged(64));
  EXPECT_FALSE(message_flagged(65));
  EXPECT_FALSE(message_flagged(500));
  EXPECT_TRUE(message_read(500));
  reset_message_marks(3);
  EXPECT_EQ(unread_count(), 3u);
  EXPECT_FALSE(message_flagged(1));
}

}  // namespace
