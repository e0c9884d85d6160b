#include "text/memory_blocks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/test_support.h"

namespace {

TEST(MemoryBlocks, SizeHandlesAndRelease) {
  const BlockHandle a = alloc_block(51200);
  ASSERT_NE(a, 0);
  EXPECT_EQ(block_size(a), 51216u);
  const BlockHandle b = alloc_block(0);
  ASSERT_NE(b, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(block_size(b), 16u);
  EXPECT_EQ(block_text_length(a), 0u);
  EXPECT_EQ(free_block(a), 1);
  EXPECT_EQ(free_block(a), 0);  // already released
  EXPECT_EQ(block_data(a), nullptr);
  EXPECT_EQ(free_block(0), 0);
  EXPECT_EQ(free_block(b), 1);
  EXPECT_EQ(alloc_block(SIZE_MAX), 0);
}

TEST(LoadFileToBlock, Cases) {
  ScratchDir dir;
  const BlockHandle h = alloc_block(64);
  ASSERT_NE(h, 0);

  write_bytes(dir.file("empty"), "");
  EXPECT_EQ(load_file_to_block(dir.file("empty"), 64, h), 0u);
  EXPECT_EQ(load_file_to_block(dir.file("missing"), 64, h), 0u);
  EXPECT_EQ(load_file_to_block(dir.path(), 64, h), 0u);  // a directory

  // Raw bytes: CR LF and 1Ah stay as they are.
  const std::string text =
      "A\t1\r\n\x1a"
      "B\r\n";
  write_bytes(dir.file("def"), text);
  ASSERT_EQ(load_file_to_block(dir.file("def"), 64, h), text.size());
  EXPECT_EQ(std::string(block_data(h), text.size()), text);
  EXPECT_EQ(block_text_length(h), text.size());

  // Cut at the maximum, and never past the block whatever maximum is asked for.
  write_bytes(dir.file("big"), std::string(200, 'x'));
  EXPECT_EQ(load_file_to_block(dir.file("big"), 10, h), 10u);
  EXPECT_EQ(block_text_length(h), 10u);
  EXPECT_EQ(load_file_to_block(dir.file("big"), 1000, h), 80u);  // 64 / 16 + 1 units
  EXPECT_EQ(load_file_to_block(dir.file("big"), 10, 0), 0u);     // no block
  free_block(h);
}

}  // namespace
