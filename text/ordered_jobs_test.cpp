#include "text/ordered_jobs.h"

#include <atomic>
#include <gtest/gtest.h>
#include <vector>

namespace {

using std::chrono::milliseconds;

// Every job runs once, on a thread of the pool, and is taken in order; no job starts more
// than `ahead` past the one the caller takes next.
TEST(OrderedJobs, EveryJobOnceInOrderAndNoFurtherAhead) {
  for (const unsigned threads : {0u, 1u, 2u, 8u}) {
    SCOPED_TRACE(threads);
    constexpr size_t COUNT = 500, AHEAD = 6;
    std::vector<int> runs(COUNT, 0);
    std::atomic<size_t> taken{0};
    std::atomic<bool> too_far{false};
    OrderedJobs jobs(COUNT, threads, AHEAD, [&](size_t k) {
      if (k >= taken.load() + AHEAD + 1) too_far = true;
      ++runs[k];
    });
    for (size_t k = 0; k < COUNT; ++k) {
      OrderedJobs::Wait w;
      while ((w = jobs.wait(k, milliseconds(100))) == OrderedJobs::Wait::WAITING) {}
      ASSERT_EQ(w, OrderedJobs::Wait::DONE);
      EXPECT_EQ(runs[k], 1) << k;
      taken = k + 1;
    }
    EXPECT_FALSE(too_far);
    EXPECT_EQ(jobs.threads(), threads < 2 ? 0u : threads);
  }
}

// After stop() no job starts: the ones running finish, the others are skipped.
TEST(OrderedJobs, AStopSkipsTheJobsNotStarted) {
  std::atomic<bool> go{false};
  std::vector<std::atomic<bool>> ran(50);
  OrderedJobs jobs(50, 4, 4, [&](size_t k) {
    ran[k] = true;
    while (k == 0 && !go) std::this_thread::yield();
  });
  EXPECT_EQ(jobs.wait(0, milliseconds(20)), OrderedJobs::Wait::WAITING);
  jobs.stop();
  EXPECT_TRUE(jobs.stopped());
  go = true;
  EXPECT_EQ(jobs.wait(0, milliseconds(10000)), OrderedJobs::Wait::DONE);
  size_t skipped = 0;
  for (size_t k = 1; k < 50; ++k) {
    const OrderedJobs::Wait w = jobs.wait(k, milliseconds(10000));
    ASSERT_NE(w, OrderedJobs::Wait::WAITING);
    if (w == OrderedJobs::Wait::SKIPPED) {
      ++skipped;
      EXPECT_FALSE(ran[k]) << k;
    }
  }
  EXPECT_GE(skipped, 40u);
}

}  // namespace
