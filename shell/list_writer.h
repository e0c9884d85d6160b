// The output of --list, written while the scan goes on. The rows are made where the scan
// makes them (on the threads that read a large log's parts, a part at a time) and handed
// over in file order; a thread of the writer's own writes them out in batches, so that
// the scan and the output's system calls run side by side. Where no thread can be
// started, the batches are written on the caller's thread; the output is the same.
//
// Rows go over in batches of about BATCH bytes, and at most BATCHES exist: an output
// slower than the scan holds the scan back instead of filling memory.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/batch_output.h"

class ListWriter {
 public:
  static constexpr size_t BATCH = 256 * 1024;
  static constexpr size_t BATCHES = 16;
  // Room make_head() and make_tail() need: two numbers and their tabs; a number, a
  // title's field, a tab and the LF.
  static constexpr size_t HEAD_MAX = 2 * 24 + 2;
  static constexpr size_t TAIL_MAX = 24 + BatchOutput::TEXT_MAX + 2;
  static_assert(TAIL_MAX >= 24 + 272 + 1);

  ListWriter(int fd, bool raw);
  ~ListWriter() { finish(); }
  ListWriter(const ListWriter&) = delete;
  ListWriter& operator=(const ListWriter&) = delete;

  // A row of title `index` is its head, then its tail. The head, at o (HEAD_MAX bytes of
  // room): the index and the line number. Returns its end. Safe on any thread.
  static char* make_head(char* o, uint64_t index, uint64_t line_number) {
    o = write_decimal(o, index);
    *o++ = '\t';
    o = write_decimal(o, line_number);
    *o++ = '\t';
    return o;
  }
  // The tail, at o (TAIL_MAX bytes of room): the offset and the field of the title's
  // text, which text(char* at, size_t room) puts at `at` (Shift-JIS, at most TEXT_ROOM - 16
  // bytes in a room of TEXT_ROOM that may be changed), returning its length. Without
  // `controls`, the caller knows the text holds no byte below 20h. Returns the tail's
  // end. Safe on any thread.
  static constexpr size_t TEXT_ROOM = 256 + 16;
  template <typename Text>
  char* make_tail(char* o, uint64_t offset, bool controls, Text text) const {
    o = write_decimal(o, offset);
    *o++ = '\t';
    if (raw_) {
      // Raw, the text is put where it goes out, and blanked there if it needs it.
      const size_t n = text(o, TEXT_ROOM);
      if (controls) BatchOutput::blank_controls(o, o, n, TEXT_ROOM, true);
      o += n;
    } else {
      char sjis[TEXT_ROOM];
      const size_t n = text(sjis, sizeof sjis);
      o = BatchOutput::field(o, sjis, n, sizeof sjis, false, ascii_is_utf8_);
    }
    *o++ = '\n';
    return o;
  }
  // The next rows, as made by make_head() and make_tail(). Many at once are taken whole: `rows` is
  // left empty, with memory of a batch written before.
  void add(std::string& rows);

  // The output has failed: the rows still to come would be lost too.
  bool failed() const { return failed_.load(std::memory_order_relaxed); }
  // Writes every row and ends the thread; false when the output did not take everything
  // (errno tells why). Later calls return the same.
  bool finish();

 private:
  // Hands `b` to the thread (or writes it) and leaves in it a batch written before.
  void hand_over(std::string& b);
  void run();
  void write_batch(const std::string& b);

  const int fd_;
  const bool raw_;
  const bool ascii_is_utf8_;  // a text of ASCII alone goes out as it stands
  // Each side's fields on cache lines of their own: the two threads write them often,
  // and a shared line would pass between the processors each time.
  // The caller's:
  alignas(64) std::string current_;  // the batch being filled
  bool finished_ = false;
  bool ok_ = true;
  int error_ = 0;
  // Both sides': mutex_ guards full_, free_ and closing_ (a batch is the writer
  // thread's from its hand-over until it is back in free_); the atomics are set where
  // the batches are written and read by the caller without the lock.
  alignas(64) std::atomic<bool> failed_{false};
  std::atomic<int> write_error_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> full_;   // handed over, not yet written
  std::vector<std::string> free_;  // written, to be filled again
  bool closing_ = false;
  std::thread thread_;
};
