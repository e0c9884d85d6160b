// Jobs numbered 0 to count - 1 run side by side on a pool of threads, and are taken by
// the caller in their order: the batch search of several logs and the folder search read
// one log a job, and write or list what each found in the order the logs were named.
//
// Contract:
// - The threads (text/thread_start.h: every signal blocked) take the jobs in the order of
//   their numbers, each job on one thread; run(k) is called once for job k, on that
//   thread. At most `ahead` jobs past the one the caller takes next are started: what the
//   jobs done and not yet taken hold is bounded by that.
// - The caller takes the jobs in order through wait(k), k = 0, 1, ...: DONE once run(k)
//   has returned (everything it wrote is then seen by the caller), WAITING when `timeout`
//   passed before, SKIPPED when the job will never run (stop() came before it started).
//   Asking for k lets job k + ahead start. What a job writes is its own (a slot of the
//   caller's, by its number) until wait(k) says DONE.
// - stop(): no job starts any more; the jobs running go on, and may look at stopped()
//   to end early. The destructor stops and joins the threads.
// - Without a thread (none could be started, or threads is 0 or 1), wait(k) runs job k on
//   the calling thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class OrderedJobs {
 public:
  enum class Wait { DONE, WAITING, SKIPPED };

  OrderedJobs(size_t count, unsigned threads, size_t ahead, std::function<void(size_t)> run);
  ~OrderedJobs();
  OrderedJobs(const OrderedJobs&) = delete;
  OrderedJobs& operator=(const OrderedJobs&) = delete;

  Wait wait(size_t k, std::chrono::milliseconds timeout);
  void stop();
  bool stopped() const { return stopped_.load(std::memory_order_relaxed); }
  // Threads that run the jobs; 0 when the caller runs them itself.
  size_t threads() const { return threads_.size(); }

 private:
  enum class State : unsigned char { WAITING, RUNNING, DONE };
  void work();

  const size_t count_;
  const size_t ahead_;
  const std::function<void(size_t)> run_;
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  std::condition_variable job_done_;   // a job became DONE
  std::condition_variable may_start_;  // the caller moved on, or stop()
  // Guarded by mutex_: each job's state, the next job to start, the job the caller takes
  // next.
  std::vector<State> states_;
  size_t next_start_ = 0;
  size_t taken_ = 0;
  std::vector<std::thread> threads_;
};
