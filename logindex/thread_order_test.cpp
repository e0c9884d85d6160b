#include "logindex/thread_order.h"

#include <gtest/gtest.h>

#include "logindex/message_threads.h"

namespace {

constexpr uint32_t N = NO_PARENT;

// Threads in the order of their first message, replies under their parent in file order,
// with depths and thread sizes; a limited list keeps only its titles, a reply whose parent
// is not listed beginning a thread there.
TEST(ThreadOrder, RepliesUnderTheirParentsInFileOrder) {
  //                                  0  1  2  3  4  5  6
  const std::vector<uint32_t> parents{N, 0, N, 1, 0, 2, 3};
  ThreadOrder o = make_thread_order(parents, nullptr);
  EXPECT_EQ(o.titles, (std::vector<uint32_t>{0, 1, 3, 6, 4, 2, 5}));
  EXPECT_EQ(o.depth, (std::vector<uint32_t>{0, 1, 0, 2, 1, 1, 3}));
  EXPECT_EQ(o.size[0], 5u);
  EXPECT_EQ(o.size[2], 2u);
  EXPECT_EQ(o.size[1], 0u);
  for (uint32_t p = 0; p < o.titles.size(); ++p) EXPECT_EQ(o.place[o.titles[p]], p);

  const std::vector<uint32_t> listed{2, 3, 4, 6};
  o = make_thread_order(parents, &listed);
  EXPECT_EQ(o.titles, (std::vector<uint32_t>{2, 3, 6, 4}));
  EXPECT_EQ(o.place[0], NOT_LISTED);
  EXPECT_EQ(o.depth[6], 1u);
  EXPECT_EQ(o.size[3], 2u);
}

// A chain of 100,000 replies is ordered without recursion.
TEST(ThreadOrder, ADeepThread) {
  std::vector<uint32_t> parents(100000);
  parents[0] = N;
  for (uint32_t i = 1; i < parents.size(); ++i) parents[i] = i - 1;
  const ThreadOrder o = make_thread_order(parents, nullptr);
  ASSERT_EQ(o.titles.size(), parents.size());
  EXPECT_EQ(o.titles.back(), 99999u);
  EXPECT_EQ(o.depth.back(), 99999u);
  EXPECT_EQ(o.size[0], 100000u);
}

}  // namespace
