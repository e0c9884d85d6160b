#include "shell/list_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "text/sjis.h"

ListWriter::ListWriter(int fd, bool raw)
    : fd_(fd), raw_(raw), ascii_is_utf8_(!raw && sjis_ascii_is_utf8()), current_(new char[BATCH]) {
  for (size_t k = 1; k < BATCHES; ++k) free_.emplace_back(new char[BATCH]);
  try {
    thread_ = std::thread(&ListWriter::run, this);
  } catch (const std::system_error&) {
    // No thread: hand_over() writes each batch itself.
  }
}

void ListWriter::add(const char* rows, size_t length) {
  while (length > 0) {
    if (used_ == BATCH) hand_over();
    const size_t n = std::min(length, BATCH - used_);
    std::memcpy(current_.get() + used_, rows, n);
    used_ += n;
    rows += n;
    length -= n;
  }
}

void ListWriter::hand_over() {
  Batch b{.bytes = std::move(current_), .used = used_};
  used_ = 0;
  if (!thread_.joinable()) {
    write_batch(b);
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
    write_batch(b);
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(std::move(b.bytes));
    changed_.notify_all();
  }
}

void ListWriter::write_batch(const Batch& b) {
  const char* p = b.bytes.get();
  size_t left = b.used;
  while (left > 0 && !failed()) {
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      write_error_.store(errno, std::memory_order_relaxed);
      failed_.store(true, std::memory_order_relaxed);
      return;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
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
  ok_ = !failed();
  error_ = write_error_.load(std::memory_order_relaxed);
  if (!ok_) errno = error_;
  return ok_;
}
