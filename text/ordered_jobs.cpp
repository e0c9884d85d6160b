/*
 * Workers and the caller meet in three values under one mutex: next_start_, taken_ and the job
 * states. work() claims the next number when the window allows it, runs the job unlocked and marks
 * it DONE; wait() moves the window on and sleeps until its job is settled.
 */
#include "text/ordered_jobs.h"

#include <algorithm>

#include "text/thread_start.h"

OrderedJobs::OrderedJobs(size_t count, unsigned threads, size_t ahead,
                         std::function<void(size_t)> run)
    : count_(count), ahead_(std::max<size_t>(ahead, 1)), run_(std::move(run)), states_(count) {
  // No more threads than jobs; below 2 the pool stays empty and wait() does the work.
  const size_t wanted = threads < 2 ? 0 : std::min<size_t>(threads, count);
  try {
    threads_.reserve(wanted);
    for (size_t t = 0; t < wanted; ++t) threads_.push_back(start_thread(&OrderedJobs::work, this));
  } catch (const std::exception&) {
    // Fewer threads run the jobs; with none, the caller runs each one in wait().
  }
}

OrderedJobs::~OrderedJobs() {
  stop();
  for (std::thread& t : threads_) t.join();
}

void OrderedJobs::stop() {
  {
    // Set under the mutex, so a thread that has just found its condition false cannot miss the
    // notification.
    std::lock_guard lock(mutex_);
    stopped_.store(true, std::memory_order_relaxed);
  }
  may_start_.notify_all();
  job_done_.notify_all();
}

void OrderedJobs::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    may_start_.wait(
        lock, [&] { return stopped() || next_start_ >= count_ || next_start_ < taken_ + ahead_; });
    if (stopped() || next_start_ >= count_) return;
    const size_t k = next_start_++;
    states_[k] = State::RUNNING;
    // Unlocked while the job runs, or the jobs would go one by one.
    lock.unlock();
    run_(k);
    lock.lock();
    states_[k] = State::DONE;
    job_done_.notify_all();
  }
}

OrderedJobs::Wait OrderedJobs::wait(size_t k, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (k >= count_) return Wait::SKIPPED;
  // taken_ only grows: asking again for the same k after a timeout leaves the window alone.
  if (k > taken_) {
    taken_ = k;
    may_start_.notify_all();
  }
  if (threads_.empty()) {
    if (stopped() || states_[k] != State::WAITING) return Wait::SKIPPED;
    states_[k] = State::RUNNING;
    lock.unlock();
    run_(k);
    lock.lock();
    states_[k] = State::DONE;
    return Wait::DONE;
  }
  // After stop() a job already claimed is still waited for; only one never claimed is settled as
  // skipped.
  const auto settled = [&] {
    return states_[k] == State::DONE ||
           (stopped() && states_[k] == State::WAITING && next_start_ <= k);
  };
  if (!job_done_.wait_for(lock, timeout, settled)) return Wait::WAITING;
  return states_[k] == State::DONE ? Wait::DONE : Wait::SKIPPED;
}
