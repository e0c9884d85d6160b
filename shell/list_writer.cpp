/*
 * Passes row text from the caller to a descriptor through two queues of strings. add() gathers
 * small pieces, hand_over() trades a filled string for an emptied one, and run() writes them in
 * queue order and gives them back. finish() sends the remainder and joins the thread, so it
 * follows the last add().
 */
#include "shell/list_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "text/sjis.h"
#include "text/thread_start.h"
#include "text/write_whole.h"

ListWriter::ListWriter(int fd, bool raw)
    : fd_(fd), raw_(raw), ascii_is_utf8_(!raw && sjis_ascii_is_utf8()) {
  current_.reserve(BATCH);
  // Counts from 1 because current_ is itself one of the BATCHES, leaving 15 spares.
  for (size_t k = 1; k < BATCHES; ++k) free_.emplace_back().reserve(BATCH);
  try {
    thread_ = start_thread(&ListWriter::run, this);
  } catch (const std::system_error&) {
    // No thread: hand_over() writes each batch itself.
  }
}

void ListWriter::add(std::string& rows) {
  // From 64 KiB up, rows skip the copy; what current_ holds goes first, to keep the order.
  if (rows.size() >= BATCH / 4) {
    // A batch of its own, taken as it is.
    if (!current_.empty()) hand_over(current_);
    hand_over(rows);
    return;
  }
  current_.append(rows);
  rows.clear();
  if (current_.size() >= BATCH) hand_over(current_);
}

void ListWriter::hand_over(std::string& b) {
  if (!thread_.joinable()) {
    write_batch(b);
    b.clear();
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  full_.push_back(std::move(b));
  changed_.notify_all();
  changed_.wait(lock, [this] { return !free_.empty(); });
  b = std::move(free_.back());
  free_.pop_back();
  b.clear();
}

void ListWriter::run() {
  for (;;) {
    std::string b;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return !full_.empty() || closing_; });
      // closing_ alone does not end the loop: batches still queued are written first.
      if (full_.empty()) return;
      b = std::move(full_.front());
      full_.pop_front();
    }
    write_batch(b);
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(std::move(b));
    changed_.notify_all();
  }
}

void ListWriter::write_batch(const std::string& b) {
  // After a failure, run() still returns unwritten batches to free_, so hand_over() keeps getting
  // one.
  if (failed()) return;
  if (const int e = write_whole(fd_, b.data(), b.size())) {
    write_error_.store(e, std::memory_order_relaxed);
    failed_.store(true, std::memory_order_relaxed);
  }
}

bool ListWriter::finish() {
  if (finished_) {
    if (!ok_) errno = error_;
    return ok_;
  }
  finished_ = true;
  if (!current_.empty()) hand_over(current_);
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  ok_ = !failed();
  // The join above makes the thread's relaxed stores visible here.
  error_ = write_error_.load(std::memory_order_relaxed);
  if (!ok_) errno = error_;
  return ok_;
}
