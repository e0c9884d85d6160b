// The message threads as the index scan builds them (TitleScanHooks::threads): the
// thread key of each title stored, handed over in index order, gives the title's parent,
// appended to g_titleParents, and, when asked, its depth.
//
// Threads: the scan's own thread (the caller) makes every call. Keys are resolved either
// on it (add), or, once start_resolver has started one, on a thread of the object's own
// (hand_over), so that the scan's thread goes on with the parts meanwhile. The mutex
// guards the queue of handed-over keys, the spare key lists and `failed_` while the
// resolver runs; g_titleParents and the depths are the resolver's alone until finish()
// or the destructor has waited for it to end.
//
// Memory: g_titleParents is reserved at the start for as many titles as the log's bytes
// can hold, so that it never moves while it grows (pages no title fills are never
// touched and cost nothing); a depth table the same, when asked. Where that reserve
// fails, they grow as vectors do. At most QUEUED key lists wait for the resolver.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "logindex/message_threads.h"

class ScanThreads {
 public:
  static constexpr size_t QUEUED = 8;

  // Empties g_titleParents for the titles to come.
  ScanThreads(const LogRules& rules, uint64_t log_size, bool depths);
  ~ScanThreads();
  ScanThreads(const ScanThreads&) = delete;
  ScanThreads& operator=(const ScanThreads&) = delete;

  // The next n titles stored, from their keys, on this thread (no resolver started).
  // False when memory ran out, now or before: the threads are then released, and nothing
  // more is added.
  bool add(const ThreadKey* keys, size_t n);
  // The parent and the depth (0 without depths) of title i, added on this thread.
  uint32_t parent(size_t i) const { return g_titleParents[i]; }
  uint32_t depth(size_t i) const { return with_depths_ ? depths_[i] : 0; }
  // The titles added on this thread.
  size_t count() const { return g_titleParents.size(); }

  // Starts the resolver; false when no thread can start (add() then goes on).
  bool start_resolver();
  // Hands the first n keys of `keys` (the next titles stored) to the resolver, taking the
  // list; `keys` is left with a list the resolver is done with, or empty. Waits while
  // QUEUED lists are waiting.
  void hand_over(std::vector<ThreadKey>& keys, size_t n);

  // The scan has ended with `count` titles stored: waits for the resolver, and the
  // parents stay when they are theirs, every one of them, and the scan ended done.
  void finish(uint32_t count, bool done);

 private:
  struct Handed {
    std::vector<ThreadKey> keys;
    size_t n = 0;
  };
  void resolve();
  void stop_resolver();
  bool add_here(const ThreadKey* keys, size_t n);

  ThreadBuilder builder_;
  bool with_depths_;
  bool failed_ = false;
  std::vector<uint32_t> depths_;
  std::mutex mutex_;
  std::condition_variable changed_;  // a list was handed over or resolved, or stopping
  std::deque<Handed> queue_;
  std::vector<std::vector<ThreadKey>> spare_;
  bool stopping_ = false;
  std::thread resolver_;
};
