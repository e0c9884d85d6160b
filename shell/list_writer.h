// The rows of --list, made and written while the scan goes on. Each title's field (its
// text with control bytes as spaces, converted to UTF-8 unless the output is raw) is made
// by field(), which any thread may call, where the scan reads the line; the scan then
// hands over the field with the title's line number and offset and goes on at once. A
// thread of the writer's own numbers the rows from 0 and writes them out through a
// BatchOutput, so the scan and the output's system calls run side by side. Where no
// thread can be started, the rows are written on the caller's thread, a batch at a time;
// the output is the same either way.
//
// Titles go over in batches of BATCH bytes, and at most BATCHES exist: an output slower
// than the scan holds the scan back instead of filling memory.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/batch_output.h"

class ListWriter {
 public:
  static constexpr size_t FIELD_ROOM = BatchOutput::TEXT_MAX;  // a title's field
  static constexpr size_t BATCH = 256 * 1024;
  static constexpr size_t BATCHES = 4;

  ListWriter(int fd, bool raw);
  ~ListWriter() { finish(); }
  ListWriter(const ListWriter&) = delete;
  ListWriter& operator=(const ListWriter&) = delete;

  // Writes the field of a title's text (`length` bytes of Shift-JIS in a buffer of which
  // `room` bytes, at most 272, may be changed) at o, which has FIELD_ROOM bytes; returns
  // its end. Safe on any thread.
  char* field(char* o, char* sjis, size_t length, size_t room) const {
    return out_.field(o, sjis, length, room);
  }
  // Where the next title's field goes: FIELD_ROOM bytes, of which add() takes `length`.
  char* field_room() {
    if (used_ + HEADER + FIELD_ROOM > BATCH) hand_over();
    return current_.get() + used_ + HEADER;
  }
  // The next row: its title's line number and offset, and the field put in field_room().
  void add(uint64_t line_number, uint64_t offset, size_t length) {
    char* h = current_.get() + used_;
    const auto n = static_cast<uint16_t>(length);
    std::memcpy(h, &line_number, 8);
    std::memcpy(h + 8, &offset, 8);
    std::memcpy(h + 16, &n, 2);
    used_ += HEADER + length;
  }

  // The output has failed: the rows still to come would be lost too.
  bool failed() const { return failed_.load(std::memory_order_relaxed); }
  // Writes every row handed over and ends the thread; false when the output did not take
  // everything (errno tells why). Later calls return the same.
  bool finish();

 private:
  static constexpr size_t HEADER = 18;  // line number, offset (8 bytes each), length (2)
  using Bytes = std::unique_ptr<char[]>;
  struct Batch {
    Bytes bytes;
    size_t used;
  };

  void hand_over();
  void run();
  void write_rows(const Batch& b);

  // Each side's fields on cache lines of their own: the two threads write them for
  // every row, and a shared line would pass between the processors each time.
  // The thread's (or the caller's when there is no thread):
  alignas(64) BatchOutput out_;
  uint64_t index_ = 0;
  // The caller's:
  alignas(64) Bytes current_;  // the batch being filled
  size_t used_ = 0;
  bool finished_ = false;
  bool ok_ = true;
  int error_ = 0;
  // Both sides':
  alignas(64) std::atomic<bool> failed_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Batch> full_;   // handed over, not yet written
  std::vector<Bytes> free_;  // written, to be filled again
  bool closing_ = false;
  std::thread thread_;
};
