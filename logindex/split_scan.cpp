#include "logindex/split_scan.h"

#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>

#include "logindex/title_piece.h"
#include "logopen/log_kind.h"
#include "text/thread_start.h"

namespace {

// The processors this process may run on, as it started.
unsigned allowed_processors() {
  static const unsigned n = [] {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    return sched_getaffinity(0, sizeof cpus, &cpus) == 0
               ? static_cast<unsigned>(std::max(CPU_COUNT(&cpus), 1))
               : 1u;
  }();
  return n;
}

}  // namespace

ScanSplit machine_scan_split() {
  static const ScanSplit split = [] {
    const auto n = static_cast<int>(allowed_processors());
    return ScanSplit{.threads = static_cast<unsigned>(std::clamp(n, 1, 6)),
                     .search_threads = static_cast<unsigned>(std::clamp(n, 1, 12)),
                     .part_size = 2 * 1024 * 1024,
                     .min_log_size = 8 * 1024 * 1024};
  }();
  return split;
}

namespace {

constexpr size_t PART_READ_SIZE = 256 * 1024;
// With a search of each part's messages, the stream holds a whole part (its bytes and a
// last line that runs on past them, up to this many bytes), read at once: the messages
// are then read from memory.
constexpr size_t PART_SLACK = 64 * 1024;
constexpr uint64_t NO_LINE_START = UINT64_MAX;

// Spins until `counter` moves past `seen`, for some tens of microseconds at most: on a
// processor of its own, a waiting thread sees what it waits for sooner than a sleeping
// one is woken.
void spin_past(const std::atomic<uint64_t>& counter, uint64_t seen) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
  do {
    for (int k = 0; k < 64; ++k) {
      if (counter.load(std::memory_order_acquire) != seen) return;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
  } while (std::chrono::steady_clock::now() < until);
}

// The first line start s with at <= s < limit: 0, or a place after an LF. NO_LINE_START
// when there is none; `failed` is set when a read failed.
uint64_t first_line_start(TextStream& log, uint64_t at, uint64_t limit, bool& failed) {
  if (at == 0) return 0;
  if (at >= limit || !log.seek(at - 1)) return NO_LINE_START;
  // On the reading thread's stack: this runs twice for every part. A line start is
  // nearly always near, so the first read is short: every byte read here is copied once
  // more than the part's own reads.
  static constexpr size_t FIRST_LOOK = 4 * 1024;
  static constexpr size_t LOOK = 64 * 1024;
  char bytes[LOOK];
  for (uint64_t place = at - 1; place + 1 < limit;) {
    const size_t look = place + 1 == at ? FIRST_LOOK : LOOK;
    const size_t n =
        log.read_raw(bytes, static_cast<size_t>(std::min<uint64_t>(look, limit - 1 - place)));
    if (n == 0) {
      failed = log.error();
      break;
    }
    if (const void* lf = std::memchr(bytes, '\n', n))
      return place + static_cast<uint64_t>(static_cast<const char*>(lf) - bytes) + 1;
    place += n;
  }
  return NO_LINE_START;
}

// The titles of the part's bytes, which the stream is bounded to, as the one scan of
// KIND finds them.
template <int KIND>
void scan_part_lines(TextStream& log, const SplitScanRequest& r, ScannedPart& out,
                     SweptBytes* bytes) {
  LineScanner lines(log, title_wanted_starts(KIND), r.width, bytes);
  LinePiece piece;
  // The board-list region as it would be had the part begun in it, and out of it.
  bool from_in = true, from_out = false;
  while (lines.next(piece)) {
    bool conditional = false;
    if (KIND == LOG_ABCNET) {
      const bool if_in = abcnet_region_step(piece.text, piece.length, &from_in);
      const bool if_out = abcnet_region_step(piece.text, piece.length, &from_out);
      if (!if_in && !if_out) continue;
      conditional = if_in != if_out;
    }
    if (!piece_is_title<KIND>(piece, r.old_nifty)) continue;
    out.conditional_titles += conditional;
    if (r.keep_texts) out.texts.append(piece.text, piece.length);
    size_t tail = 0;
    if (r.row_tail) {
      // Made while the line is at hand, where it is kept; the index and the line number
      // come later.
      const size_t room = out.head_room + TITLE_ROW_MAX;
      // Grown a little at a time: what is made ready here is written to, and it may go
      // to the output as it is (the string's own capacity still grows by doubling).
      if (out.tails.size() - out.tails_length < room)
        out.tails.resize(out.tails_length + 16 * room);
      out.tails_length += out.head_room;  // where the head goes
      tail = r.row_tail(r.context,
                        FoundTitle{.count = 0,
                                   .offset = piece.offset,
                                   .line_number = 0,
                                   .text = piece.text,
                                   .length = piece.length,
                                   .cr_lf = piece.cr_lf},
                        out.tails.data() + out.tails_length);
      out.tails_length += tail;
    }
    if (r.thread_keys)
      out.thread_keys.push_back(thread_key(std::string_view(piece.text, piece.length),
                                           LogRules{.kind = KIND, .old_nifty = r.old_nifty}));
    out.titles.push_back(PartTitle{.offset = piece.offset,
                                   .line_number = piece.line_number,
                                   .length = static_cast<uint16_t>(piece.length),
                                   .tail_length = static_cast<uint16_t>(tail),
                                   .cr_lf = piece.cr_lf,
                                   .conditional = conditional});
  }
  out.reads = lines.lines_read();
  out.region_known = from_in == from_out;
  out.region_after = from_in;
}

void scan_part_by_kind(TextStream& log, const SplitScanRequest& r, ScannedPart& out,
                       SweptBytes* bytes) {
  with_title_kind(r.kind,
                  [&](auto kind) { scan_part_lines<decltype(kind)::value>(log, r, out, bytes); });
}

}  // namespace

SplitScan::SplitScan(const TextStream& log, uint64_t size, const SplitScanRequest& request,
                     const ScanSplit& split)
    : log_(log),
      size_(size),
      request_(request),
      part_size_(std::max<uint64_t>(split.part_size, 1)),
      part_count_(std::max<uint64_t>(1, (size + part_size_ - 1) / part_size_)),
      // Where the caller waits on each part's rows or finds, and every thread and the
      // caller have a processor of their own, a moment's spin saves a wake-up per part,
      // which takes longer than the part's rows; elsewhere a spin would only take a
      // processor from the threads that read, or burn one where a wait costs nothing.
      spin_((request.row_tail || request.search) && allowed_processors() > split.threads) {
  // Without the descriptors or the memory, no thread starts and the log is read by the
  // one scan.
  std::vector<TextStream> streams;
  try {
    for (unsigned t = 0; t < split.threads; ++t) {
      TextStream stream;
      if (!stream.open_copy_of(log)) break;
      streams.push_back(std::move(stream));
    }
    if (streams.size() < 2) return;
    const bool rows = request.row_tail || (request.part_search && request.part_search->lines);
    slots_.resize((rows ? 2 : 4) * streams.size());
  } catch (const std::bad_alloc&) {
    return;
  }
  for (size_t i = 0; i < slots_.size(); ++i) slots_[i].part = i;
  try {
    readers_ = std::vector<Reader>(streams.size());
    threads_.reserve(streams.size());
    for (size_t t = 0; t < streams.size(); ++t)
      threads_.push_back(start_thread(&SplitScan::read_parts, this, std::move(streams[t]), t));
  } catch (const std::exception&) {
    // Fewer threads read the parts; none, and the caller reads the log by itself.
  }
}

SplitScan::~SplitScan() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (Reader& r : readers_) r.wake.notify_one();
  }
  for (std::thread& t : threads_) t.join();
}

void SplitScan::free_slot(uint64_t k) {
  Slot& done = slot(k);
  done.state = Slot::State::FREE;
  done.part = k + slots_.size();
  // Only the reader that claimed the part this slot takes next can go on.
  for (Reader& r : readers_)
    if (r.waiting && r.claimed == done.part) r.wake.notify_one();
}

SplitScan::Step SplitScan::next(bool finished_only) {
  std::unique_lock lock(mutex_);
  // The part given last stays while the caller takes in those handed back before it.
  if (given_ != NONE && !finished_only) {
    free_slot(given_);
    given_ = NONE;
  }
  if (finished_given_ != NONE) free_slot(finished_given_);
  finished_given_ = NONE;
  for (;;) {
    if (!in_flight_.empty()) {
      Slot& f = slot(in_flight_.front());
      if (f.state == Slot::State::FINISHED) {
        finished_given_ = in_flight_.front();
        in_flight_.pop_front();
        return Step{.part = &f.result, .finished = true, .bases = &f.bases};
      }
    }
    if (!finished_only && !over_ && next_part_ < part_count_) {
      Slot& s = slot(next_part_);
      if (s.state == Slot::State::READY && s.part == next_part_) {
        given_ = next_part_++;
        ScannedPart& part = s.result;
        if (part.end_marker || part.failed || part.no_memory) over_ = true;
        return Step{.part = &part};
      }
    } else if (in_flight_.empty()) {
      return Step{};
    }
    wait_for_event(lock);
  }
}

void SplitScan::wait_for_event(std::unique_lock<std::mutex>& lock) {
  if (!spin_) {
    ready_.wait(lock);
    return;
  }
  // Parts come every few tens of microseconds: a moment's spin saves the sleep and the
  // wake-up, which take longer. Events are counted under the lock, so one that comes
  // after the spin is seen here before the wait.
  const uint64_t seen = events_.load(std::memory_order_relaxed);
  lock.unlock();
  spin_past(events_, seen);
  lock.lock();
  if (events_.load(std::memory_order_relaxed) == seen) ready_.wait(lock);
}

void SplitScan::finish(PartBases& bases) {
  std::lock_guard lock(mutex_);
  if (given_ == NONE) return;
  Slot& s = slot(given_);
  std::swap(s.bases, bases);
  count_guess_.store(s.bases.first_count, std::memory_order_relaxed);
  lines_guess_.store(s.bases.lines_before, std::memory_order_relaxed);
  s.state = Slot::State::FINISH_WANTED;
  in_flight_.push_back(given_);
  given_ = NONE;
  handed_back_.fetch_add(1, std::memory_order_release);
  // Any reader finishes it: one that waits for nothing to read first, else any waiting.
  Reader* wake = nullptr;
  for (Reader& r : readers_)
    if (r.waiting && (!wake || r.claimed == NONE)) wake = &r;
  if (wake) wake->wake.notify_one();
}

SplitScan::Slot* SplitScan::finish_wanted(uint64_t own) {
  if (own != NONE && slot(own).state == Slot::State::FINISH_WANTED && slot(own).part == own)
    return &slot(own);
  Slot* first = nullptr;
  for (Slot& s : slots_)
    if (s.state == Slot::State::FINISH_WANTED && (!first || s.part < first->part)) first = &s;
  return first;
}

void SplitScan::finish_part(Slot& s) const {
  ScannedPart& part = s.result;
  const PartBases& b = s.bases;
  if (b.store) {
    // Every title of the part is kept: title k of the part is entry first_count + k.
    const PartTitle* t = part.titles.data();
    for (size_t r = 0; r < b.offset_runs.size(); ++r) {
      const TitleTable::Run& offsets = b.offset_runs[r];
      const TitleTable::Run& lines = b.line_runs[r];
      for (uint64_t i = offsets.first; i < offsets.first + offsets.count; ++i, ++t) {
        offsets.put(i, t->offset);
        lines.put(i, b.lines_before + t->line_number);
      }
    }
  }
  if (request_.part_search && part.finds.searched) {
    part.finds.first_index = b.first_count;
    part.finds.lines_before = b.lines_before;
    finish_part_finds(*request_.part_search, part.finds);
  }
  part.rows.clear();
  part.row_count = 0;
  if (!request_.row_tail || (!request_.row_end && fill_head_room(part, b))) return;
  // Each kept title's head, then its tail as the scan made it, then its end.
  part.rows.reserve(part.tails_length + part.titles.size() * (ROW_HEAD_MAX + ROW_END_MAX));
  uint64_t index = b.first_count;
  for_each_kept_title(part, b.in_region, [&](const PartTitle& t, const char*, const char* tail) {
    char head[ROW_HEAD_MAX];
    part.rows.append(
        head, request_.row_head(request_.context, index, b.lines_before + t.line_number, head));
    if (t.tail_length > 0) part.rows.append(tail, t.tail_length);
    if (request_.row_end) {
      const size_t k = index - b.first_count;
      char end[ROW_END_MAX];
      part.rows.append(end, request_.row_end(request_.context, b.parents[k], b.depths[k], end));
    }
    ++index;
    return true;
  });
  part.row_count = index - b.first_count;
}

bool SplitScan::fill_head_room(ScannedPart& part, const PartBases& b) const {
  if (part.head_room == 0 || (part.conditional_titles > 0 && !b.in_region)) return false;
  char* at = part.tails.data();
  uint64_t index = b.first_count;
  for (const PartTitle& t : part.titles) {
    // A head is made where it may run past its end, then put in its room.
    char head[ROW_HEAD_MAX];
    if (request_.row_head(request_.context, index++, b.lines_before + t.line_number, head) !=
        part.head_room)
      return false;
    std::memcpy(at, head, part.head_room);
    at += part.head_room + t.tail_length;
  }
  part.tails.resize(part.tails_length);
  part.rows.swap(part.tails);
  part.row_count = part.titles.size();
  return true;
}

void SplitScan::read_parts(TextStream stream, size_t reader) {
  Reader& me = readers_[reader];
  // Reads of a few blocks, once for every part: each part is read in a few of them, and
  // the threads' buffers stay small.
  stream.set_read_size(request_.part_search
                           ? static_cast<size_t>(std::min<uint64_t>(part_size_, size_)) + PART_SLACK
                           : PART_READ_SIZE);
  std::unique_lock lock(mutex_);
  uint64_t claimed = NONE;    // the part this thread is to read next
  uint64_t read_last = NONE;  // the part it read last, if the caller is at it
  while (!stopping_) {
    // Parts handed back first, its own first: the caller waits for them, and they hold
    // slots.
    Slot* f = finish_wanted(read_last);
    read_last = NONE;
    if (f) {
      f->state = Slot::State::FINISHING;
      lock.unlock();
      try {
        finish_part(*f);
      } catch (const std::bad_alloc&) {
        f->result.rows.clear();
        f->result.row_count = 0;
        f->result.no_memory = true;
      }
      lock.lock();
      f->state = Slot::State::FINISHED;
      events_.fetch_add(1, std::memory_order_relaxed);
      ready_.notify_one();
      continue;
    }
    if (claimed == NONE && next_to_read_ < std::min(part_count_, text_end_))
      claimed = next_to_read_++;
    if (claimed != NONE) {
      Slot& s = slot(claimed);
      if (s.state == Slot::State::FREE && s.part == claimed) {
        s.state = Slot::State::FILLING;
        lock.unlock();
        read_part(stream, claimed, s.result);
        lock.lock();
        s.state = Slot::State::READY;
        const ScannedPart& part = s.result;
        // Nothing after a part that ends the text, or cannot, needs reading.
        if (part.end_marker || part.failed || part.no_memory)
          text_end_ = std::min(text_end_, claimed + 1);
        events_.fetch_add(1, std::memory_order_relaxed);
        ready_.notify_one();
        // When the caller takes this part next, it is soon handed back: finished at once,
        // its titles and tails are still in this processor's cache.
        if (spin_ && request_.parts_come_back && claimed == next_part_) {
          const uint64_t seen = handed_back_.load(std::memory_order_relaxed);
          lock.unlock();
          spin_past(handed_back_, seen);
          lock.lock();
          read_last = claimed;
        }
        claimed = NONE;
        continue;
      }
    }
    // Nothing to read now; parts may still be handed back to finish.
    me.claimed = claimed;
    me.waiting = true;
    me.wake.wait(lock);
    me.waiting = false;
  }
}

void SplitScan::read_part(TextStream& stream, uint64_t k, ScannedPart& out) const {
  out.titles.clear();
  out.conditional_titles = 0;
  out.texts.clear();
  out.thread_keys.clear();
  out.head_room = 0;
  if (request_.row_tail) {
    // Room for as much as the part read last in this slot made, and an eighth more, set
    // aside (not written to) so that the tails are not moved as they grow.
    out.tails.clear();
    out.tails.reserve(out.tails_length + out.tails_length / 8);
    char head[ROW_HEAD_MAX];
    out.head_room =
        request_.row_head(request_.context, count_guess_.load(std::memory_order_relaxed),
                          lines_guess_.load(std::memory_order_relaxed) + 1, head);
  }
  out.tails_length = 0;
  out.reads = 0;
  out.region_known = false;
  out.region_after = false;
  out.end_marker = out.failed = out.no_memory = out.empty = false;
  out.raw = RawMatches{};
  out.finds.searched = false;
  // The part holds the lines that begin in its bytes, each to its end: none when no line
  // begins there (a line that began before runs through them).
  const uint64_t first = k * part_size_;
  const uint64_t next = std::min(first + part_size_, size_);
  bool failed = false;
  out.start = first_line_start(stream, first, next, failed);
  out.empty = out.start == NO_LINE_START;
  if (!out.empty) {
    out.end = first_line_start(stream, next, size_, failed);
    if (out.end == NO_LINE_START) out.end = size_;
  }
  if (failed) {
    out.failed = out.raw.failed = true;
    return;
  }
  if (out.empty) return;
  try {
    // Room for as many titles as lines of the shortest title can begin in the part, so
    // that a part of many titles never grows its list by copying it. Memory that no
    // title fills is never touched, and costs nothing.
    const size_t shortest = shortest_title_line(request_.kind);
    const size_t most =
        static_cast<size_t>(std::min(out.end - out.start, part_size_)) / shortest + 1;
    out.titles.reserve(most);
    if (request_.thread_keys) out.thread_keys.reserve(most);
    std::optional<RawMatchFinder> finder;
    if (request_.search) finder.emplace(*request_.search, out.start, request_.raw_max);
    if (!stream.seek(out.start, out.end)) {
      out.failed = out.raw.failed = true;
      return;
    }
    scan_part_by_kind(stream, request_, out, finder ? &*finder : nullptr);
    out.failed = stream.error();
    const uint64_t marker = stream.end_marker();
    out.end_marker = marker >= out.start && marker < out.end;
    if (finder) {
      if (!out.failed && (out.end_marker || out.end >= size_)) finder->reached_end();
      out.raw = std::move(finder->matches());
      out.raw.failed = out.failed;
    }
    if (request_.part_search && !out.failed)
      search_part(stream, LogRules{.kind = request_.kind, .old_nifty = request_.old_nifty},
                  *request_.search, *request_.part_search, out.titles, out.raw, request_.raw_max,
                  out.finds);
  } catch (const std::bad_alloc&) {
    out.no_memory = true;
  }
}
