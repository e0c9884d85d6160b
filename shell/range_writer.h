// Text made from the messages of the open log range by range on worker threads, side by
// side, and written to a descriptor in message order on the caller's thread.
//
// The messages are cut into ranges in order: a range holds the messages whose title lines
// begin within range_bytes of its first one's, at most range_messages of them, at least
// one. Each worker takes the next range there is, looks through it (survey), waits for
// the surveys of every range before it, then makes its text (make), and takes the next.
// A range may pass a text on to those after it (the carry): make is given the one the
// last range before it that set one set, empty when none did.
//
// Who owns what: each worker has a RangeMaker of its own, used on its thread alone, and
// chunks of its own (chunks_per_worker of them, of about chunk_bytes each) that it fills
// and hands to the writer; the writer gives each back once written. The mutex of the
// run guards the ranges handed out, the surveys, the carry, the chunks' lists and the
// stop. A worker whose chunks all wait to be written waits too: the memory is bounded by
// the chunks, whatever the log. A write that fails stops every worker before its next
// message, and no more is written.
//
// With one worker, or when no thread can be started, the caller's thread makes the ranges
// itself, each after the other, and writes each chunk as it fills: the output is the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct MessageRange {
  uint32_t first = 0;  // index of its first message
  uint32_t end = 0;    // one past its last
};

class RangeText;

// What a worker does with its ranges.
class RangeMaker {
 public:
  virtual ~RangeMaker() = default;
  // Looks through the range before the text of any range after it is made. Returns true
  // when the range passes `carry` on to the ranges after it. Throws std::bad_alloc when
  // memory runs out.
  virtual bool survey(const MessageRange& range, std::string& carry) = 0;
  // Makes the range's text, in order, into `out`, given the carry of the ranges before;
  // returns early once out.stopped(). Throws std::bad_alloc when memory runs out.
  virtual void make(const MessageRange& range, const std::string& carry, RangeText& out) = 0;
};

// Where a worker puts the text of its range.
class RangeText {
 public:
  // Appends `text` (a record, kept whole in one chunk): a chunk that has not the room is
  // handed over first. False once the run stops (a write failed): nothing more is taken.
  bool append(std::string_view text);
  bool stopped() const;

 private:
  friend class RangeRun;
  RangeText(class RangeRun& run, size_t worker) : run_(run), worker_(worker) {}
  RangeRun& run_;
  size_t worker_;
  std::string* chunk_ = nullptr;  // the chunk being filled
};

struct RangeSplit {
  uint64_t range_bytes = 64 * 1024;
  uint32_t range_messages = 1024;
  size_t chunk_bytes = 256 * 1024;
  size_t chunks_per_worker = 3;
};

enum class RangeEnd { DONE, WRITE_FAILED, NO_MEMORY };

// Makes the g_titleCount messages of the open log into text with `makers` (one worker
// each, at least one maker) and writes it to fd. WRITE_FAILED when a write failed (errno
// set), NO_MEMORY when a maker ran out of memory.
RangeEnd write_ranges(int fd, const std::vector<RangeMaker*>& makers, const RangeSplit& split);
