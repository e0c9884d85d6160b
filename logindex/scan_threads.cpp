/*
 * Turns lists of thread keys into parents, and depths when asked, through add_here, which runs
 * either on the caller's thread or on the resolver's. The first failure sets failed_ for good, and
 * finish keeps the parents only when there is one for each title stored.
 */
#include "logindex/scan_threads.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <system_error>

#include "logindex/title_rules.h"
#include "text/thread_start.h"

ScanThreads::ScanThreads(const LogRules& rules, uint64_t log_size, bool depths)
    : builder_(rules), with_depths_(depths) {
  release_message_threads();
  const uint64_t most =
      std::min<uint64_t>(log_size / shortest_title_line(rules.kind) + 1, UINT32_MAX);
  try {
    g_titleParents.reserve(static_cast<size_t>(most));
    if (with_depths_) depths_.reserve(static_cast<size_t>(most));
  } catch (const std::bad_alloc&) {
    // Grown as they fill instead.
  } catch (const std::length_error&) {}
}

ScanThreads::~ScanThreads() { stop_resolver(); }

bool ScanThreads::add(const ThreadKey* keys, size_t n) {
  if (failed_) return false;
  failed_ = !add_here(keys, n);
  return !failed_;
}

bool ScanThreads::add_here(const ThreadKey* keys, size_t n) {
  try {
    const size_t from = g_titleParents.size();
    g_titleParents.resize(from + n);
    uint32_t* parents = g_titleParents.data();
    builder_.add_keys(keys, n, parents + from);
    if (with_depths_) {
      depths_.resize(from + n);
      // Runs in index order because a reply reads its parent's depth, which must be filled in by
      // then: under a parent of depth 1 it gets 2.
      for (size_t i = from; i < from + n; ++i)
        depths_[i] = parents[i] == NO_PARENT ? 0 : depths_[parents[i]] + 1;
    }
    return true;
  } catch (const std::bad_alloc&) {
    release_message_threads();
    // The swap gives the memory back, which clear() would keep.
    std::vector<uint32_t>().swap(depths_);
    return false;
  }
}

bool ScanThreads::start_resolver() {
  try {
    // Reserved before the thread starts, so that resolve() can put lists back without allocating.
    spare_.reserve(QUEUED + 1);
    resolver_ = start_thread(&ScanThreads::resolve, this);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

void ScanThreads::hand_over(std::vector<ThreadKey>& keys, size_t n) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return queue_.size() < QUEUED; });
  try {
    queue_.push_back(Handed{.keys = std::move(keys), .n = n});
  } catch (const std::bad_alloc&) {
    // The resolver cannot be given the keys: the threads are not built.
    failed_ = true;
  }
  keys.clear();
  if (!spare_.empty()) {
    keys.swap(spare_.back());
    spare_.pop_back();
  }
  changed_.notify_all();
}

void ScanThreads::resolve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !queue_.empty() || stopping_; });
    // An empty queue here means stopping_ is set, so lists still queued at the stop are resolved
    // first.
    if (queue_.empty()) return;
    Handed h = std::move(queue_.front());
    queue_.pop_front();
    // Copied under the lock, as hand_over may set failed_ while add_here runs without it. After a
    // failure lists are still taken off, so a caller waiting for room goes on.
    const bool failed = failed_;
    lock.unlock();
    const bool added = !failed && add_here(h.keys.data(), h.n);
    h.keys.clear();
    lock.lock();
    if (!added) failed_ = true;
    // The list's memory serves a later part (room for QUEUED + 1 was made).
    if (spare_.size() < spare_.capacity()) spare_.push_back(std::move(h.keys));
    changed_.notify_all();
  }
}

void ScanThreads::stop_resolver() {
  // Not joinable when never started or already joined, so the destructor may follow finish().
  if (!resolver_.joinable()) return;
  {
    // Without the lock, the resolver could miss the change between its test and its sleep.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  resolver_.join();
}

void ScanThreads::finish(uint32_t count, bool done) {
  stop_resolver();  // it resolves every list handed over first
  if (failed_ || !done || g_titleParents.size() != count) release_message_threads();
}
