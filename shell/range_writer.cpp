#include "shell/range_writer.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "logindex/title_index.h"
#include "text/thread_start.h"
#include "text/write_whole.h"

// The state of one run of write_ranges. Fields below the mutex are guarded by it.
class RangeRun {
 public:
  RangeRun(int fd, const std::vector<RangeMaker*>& makers, const RangeSplit& split);
  RangeEnd run();

  // For RangeText, on the worker's thread: a chunk to fill (null once stopped), and a
  // filled one handed to the writer (`last`: the range's text ends with it).
  std::string* take_chunk(size_t worker);
  void hand_over(size_t worker, std::string* chunk, bool last);
  bool stopped() const { return stopped_.load(std::memory_order_relaxed); }
  int write_errno() const { return write_errno_; }

 private:
  struct Filled {
    std::string* chunk = nullptr;
    uint64_t range = 0;
    bool last = false;
  };
  struct Worker {
    RangeMaker* maker = nullptr;
    std::vector<std::string> chunks;  // sized once: the pointers below stay valid
    std::vector<std::string*> free;
    std::deque<Filled> filled;  // handed over, in order, not yet written
    std::condition_variable wake;
    // The range it holds: its number, its survey, and once every range before it is
    // surveyed, the carry of those.
    uint64_t range = 0;
    bool surveyed = false;
    bool carries = false;
    bool carry_ready = false;
    std::string carry_out;
    std::string carry_in;
  };

  // The next range, when there is one; under the lock with threads.
  bool claim(MessageRange& range);
  // Takes in the surveys done, in range order, handing each range the carry before it.
  void take_in_surveys();
  void stop(RangeEnd why);
  void work(size_t k);
  // One range of worker k, from its claim to its last chunk; false when there is none
  // left or the run stopped.
  bool work_range(size_t k, RangeText& out);
  // Writes the ranges' chunks in order until all are written or the run stops.
  void write_in_order();
  RangeEnd run_alone();
  bool write_chunk(const std::string& chunk);

  const int fd_;
  const RangeSplit split_;
  const uint32_t count_;
  std::vector<Worker> workers_;
  bool alone_ = false;
  std::atomic<bool> stopped_{false};

  std::mutex mutex_;
  std::condition_variable written_;  // to the writer: a chunk was handed over, or stop
  uint32_t next_first_ = 0;          // the first message of the next range to claim
  uint64_t claimed_ = 0;             // ranges claimed
  std::deque<Worker*> unsurveyed_;   // workers of the ranges claimed and not taken in
  std::deque<std::pair<uint64_t, Worker*>> unwritten_;  // ranges claimed, not all written
  std::string carry_;                                   // of the ranges taken in
  RangeEnd end_ = RangeEnd::DONE;
  int write_errno_ = 0;
};

RangeRun::RangeRun(int fd, const std::vector<RangeMaker*>& makers, const RangeSplit& split)
    : fd_(fd), split_(split), count_(g_titleCount), workers_(makers.size()) {
  for (size_t k = 0; k < makers.size(); ++k) {
    Worker& w = workers_[k];
    w.maker = makers[k];
    w.chunks.resize(std::max<size_t>(split.chunks_per_worker, 1));
    // Taken here, on the caller's thread, from its heap: memory given back there before
    // (the threads' tables) serves again.
    for (std::string& c : w.chunks) {
      c.reserve(split.chunk_bytes);
      w.free.push_back(&c);
    }
  }
}

bool RangeRun::claim(MessageRange& range) {
  if (next_first_ >= count_ || stopped()) return false;
  const uint32_t first = next_first_;
  // The first message past the range's bytes, searched between the least and the most
  // messages a range holds.
  const uint64_t from = g_titleOffsets[first];
  const uint64_t limit =
      split_.range_bytes > UINT64_MAX - from ? UINT64_MAX : from + split_.range_bytes;
  uint32_t low = first + 1;
  uint32_t high = static_cast<uint32_t>(
      std::min<uint64_t>(count_, uint64_t{first} + std::max<uint32_t>(split_.range_messages, 1)));
  while (low < high) {
    const uint32_t mid = low + (high - low) / 2;
    if (g_titleOffsets[mid] < limit) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  range = MessageRange{.first = first, .end = low};
  next_first_ = low;
  return true;
}

void RangeRun::take_in_surveys() {
  while (!unsurveyed_.empty() && unsurveyed_.front()->surveyed) {
    Worker& w = *unsurveyed_.front();
    unsurveyed_.pop_front();
    w.carry_in = carry_;
    if (w.carries) carry_.swap(w.carry_out);
    w.carry_ready = true;
    w.wake.notify_one();
  }
}

void RangeRun::stop(RangeEnd why) {
  if (!stopped()) end_ = why;
  stopped_.store(true, std::memory_order_relaxed);
  written_.notify_all();
  for (Worker& w : workers_) w.wake.notify_all();
}

std::string* RangeRun::take_chunk(size_t worker) {
  Worker& w = workers_[worker];
  std::string* chunk = nullptr;
  if (alone_) {
    chunk = &w.chunks.front();
  } else {
    std::unique_lock lock(mutex_);
    w.wake.wait(lock, [&] { return !w.free.empty() || stopped(); });
    if (stopped()) return nullptr;
    chunk = w.free.back();
    w.free.pop_back();
  }
  if (chunk->capacity() < split_.chunk_bytes) chunk->reserve(split_.chunk_bytes);
  return chunk;
}

void RangeRun::hand_over(size_t worker, std::string* chunk, bool last) {
  if (alone_) {
    if (!write_chunk(*chunk)) stop(RangeEnd::WRITE_FAILED);
    chunk->clear();
    return;
  }
  Worker& w = workers_[worker];
  std::lock_guard lock(mutex_);
  w.filled.push_back(Filled{.chunk = chunk, .range = w.range, .last = last});
  written_.notify_one();
}

bool RangeRun::write_chunk(const std::string& chunk) {
  if (chunk.empty()) return true;
  const int e = write_whole(fd_, chunk.data(), chunk.size());
  if (e != 0) write_errno_ = e;
  return e == 0;
}

bool RangeRun::work_range(size_t k, RangeText& out) {
  Worker& w = workers_[k];
  MessageRange range;
  {
    std::lock_guard lock(mutex_);
    if (!claim(range)) return false;
    w.range = claimed_++;
    w.surveyed = w.carry_ready = false;
    unsurveyed_.push_back(&w);
    unwritten_.emplace_back(w.range, &w);
  }
  std::string carry;
  const bool carries = w.maker->survey(range, carry);
  std::string before;
  {
    std::unique_lock lock(mutex_);
    w.surveyed = true;
    w.carries = carries;
    w.carry_out.swap(carry);
    take_in_surveys();
    w.wake.wait(lock, [&] { return w.carry_ready || stopped(); });
    if (stopped()) return false;
    before.swap(w.carry_in);
  }
  w.maker->make(range, before, out);
  // The last chunk marks the range's end, empty or not.
  if (!out.chunk_) out.chunk_ = take_chunk(k);
  if (!out.chunk_ || stopped()) return false;
  hand_over(k, out.chunk_, true);
  out.chunk_ = nullptr;
  return true;
}

void RangeRun::work(size_t k) {
  RangeText out(*this, k);
  try {
    while (work_range(k, out)) {}
  } catch (const std::bad_alloc&) {
    std::lock_guard lock(mutex_);
    stop(RangeEnd::NO_MEMORY);
  }
}

void RangeRun::write_in_order() {
  std::unique_lock lock(mutex_);
  while (!stopped()) {
    if (unwritten_.empty()) {
      if (next_first_ >= count_) return;
      written_.wait(lock);
      continue;
    }
    Worker& w = *unwritten_.front().second;
    const uint64_t range = unwritten_.front().first;
    if (w.filled.empty() || w.filled.front().range != range) {
      written_.wait(lock);
      continue;
    }
    const Filled f = w.filled.front();
    w.filled.pop_front();
    lock.unlock();
    const bool written = write_chunk(*f.chunk);
    f.chunk->clear();
    lock.lock();
    w.free.push_back(f.chunk);
    w.wake.notify_one();
    if (!written) {
      stop(RangeEnd::WRITE_FAILED);
      return;
    }
    if (f.last) unwritten_.pop_front();
  }
}

RangeEnd RangeRun::run_alone() {
  alone_ = true;
  Worker& w = workers_.front();
  RangeText out(*this, 0);
  try {
    MessageRange range;
    while (!stopped() && claim(range)) {
      std::string carry;
      const std::string before = carry_;
      if (w.maker->survey(range, carry)) carry_.swap(carry);
      out.chunk_ = take_chunk(0);
      w.maker->make(range, before, out);
      if (stopped()) break;
      hand_over(0, out.chunk_, true);
    }
  } catch (const std::bad_alloc&) {
    stop(RangeEnd::NO_MEMORY);
  }
  return end_;
}

RangeEnd RangeRun::run() {
  if (workers_.size() < 2) return run_alone();
  std::vector<std::thread> threads;
  try {
    threads.reserve(workers_.size());
    for (size_t k = 0; k < workers_.size(); ++k)
      threads.push_back(start_thread(&RangeRun::work, this, k));
  } catch (const std::exception&) {
    // Fewer workers make the ranges; none, and the caller makes them itself.
  }
  if (threads.empty()) return run_alone();
  write_in_order();
  // Done, or stopped: every worker is woken to see it and end.
  {
    std::lock_guard lock(mutex_);
    stopped_.store(true, std::memory_order_relaxed);
    for (Worker& w : workers_) w.wake.notify_all();
  }
  for (std::thread& t : threads) t.join();
  return end_;
}

bool RangeText::append(std::string_view text) {
  if (chunk_ && !chunk_->empty() && chunk_->size() + text.size() > chunk_->capacity()) {
    run_.hand_over(worker_, chunk_, false);
    chunk_ = nullptr;
  }
  if (!chunk_) chunk_ = run_.take_chunk(worker_);
  if (!chunk_ || run_.stopped()) return false;
  chunk_->append(text);
  return true;
}

bool RangeText::stopped() const { return run_.stopped(); }

RangeEnd write_ranges(int fd, const std::vector<RangeMaker*>& makers, const RangeSplit& split) {
  RangeRun run(fd, makers, split);
  const RangeEnd end = run.run();
  if (end == RangeEnd::WRITE_FAILED) errno = run.write_errno();
  return end;
}
