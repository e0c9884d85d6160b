#include "shell/list_writer.h"

#include <cerrno>
#include <cstring>
#include <system_error>

ListWriter::ListWriter(int fd, bool raw) : out_(fd, raw), current_(new char[BATCH]) {
  for (size_t k = 1; k < BATCHES; ++k) free_.emplace_back(new char[BATCH]);
  try {
    thread_ = std::thread(&ListWriter::run, this);
  } catch (const std::system_error&) {
    // No thread: hand_over() writes each batch itself.
  }
}

void ListWriter::hand_over() {
  Batch b{.bytes = std::move(current_), .used = used_};
  used_ = 0;
  if (!thread_.joinable()) {
    write_rows(b);
    current_ = std::move(b.bytes);
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  full_.push_back(std::move(b));
  changed_.notify_all();
  changed_.wait(lock, [this] { return !free_.empty(); });
  current_ = std::move(free_.back());
  free_.pop_back();
}

void ListWriter::run() {
  for (;;) {
    Batch b;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return !full_.empty() || closing_; });
      if (full_.empty()) return;
      b = std::move(full_.front());
      full_.pop_front();
    }
    write_rows(b);
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(std::move(b.bytes));
    changed_.notify_all();
  }
}

void ListWriter::write_rows(const Batch& b) {
  if (failed()) return;
  for (size_t at = 0; at < b.used;) {
    const char* h = b.bytes.get() + at;
    uint64_t line_number;
    uint64_t offset;
    uint16_t length;
    std::memcpy(&line_number, h, 8);
    std::memcpy(&offset, h + 8, 8);
    std::memcpy(&length, h + 16, 2);
    char* o = out_.begin_row();
    o = write_decimal(o, index_++);
    *o++ = '\t';
    o = write_decimal(o, line_number);
    *o++ = '\t';
    o = write_decimal(o, offset);
    *o++ = '\t';
    std::memcpy(o, h + HEADER, length);
    o += length;
    *o++ = '\n';
    out_.end_row(o);
    at += HEADER + length;
  }
  if (out_.failed()) failed_.store(true, std::memory_order_relaxed);
}

bool ListWriter::finish() {
  if (finished_) {
    if (!ok_) errno = error_;
    return ok_;
  }
  finished_ = true;
  if (used_ > 0) hand_over();
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  ok_ = out_.finish();
  error_ = errno;
  return ok_;
}
