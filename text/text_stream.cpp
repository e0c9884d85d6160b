#include "text/text_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <utility>

#include "text/writable_file.h"
#include "text/write_whole.h"

TextStream::~TextStream() { close(); }

TextStream::TextStream(TextStream&& other) noexcept { *this = std::move(other); }

TextStream& TextStream::operator=(TextStream&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    writing_ = other.writing_;
    error_ = other.error_;
    end_search_ = other.end_search_;
    end_at_ = other.end_at_;
    buf_ = std::exchange(other.buf_, nullptr);
    capacity_ = std::exchange(other.capacity_, BUFFER_SIZE);
    pos_ = std::exchange(other.pos_, 0);
    len_ = std::exchange(other.len_, 0);
    buf_start_ = other.buf_start_;
    read_end_ = other.read_end_;
    opened_size_ = other.opened_size_;
  }
  return *this;
}

bool TextStream::open(const std::string& path, StreamMode mode) {
  close();
  int flags = O_CLOEXEC;
  mode_t create_mode = 0666;
  switch (mode) {
    case StreamMode::Read: flags |= O_RDONLY | O_NONBLOCK | O_NOCTTY; break;
    case StreamMode::Write:
      return take_descriptor(open_writable_file(path, O_WRONLY | O_CREAT | O_TRUNC, 0666), true);
    case StreamMode::Append:
      return take_descriptor(open_writable_file(path, O_WRONLY | O_CREAT | O_APPEND, 0666), true);
    case StreamMode::CreateNew: create_mode = 0600; [[fallthrough]];
    case StreamMode::CreateExclusive: flags |= O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW; break;
  }
  if (mode == StreamMode::Read) {
    // A FIFO would block the open, a device may do anything on it: neither is opened.
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
      return false;
    }
  }
  int fd = ::open(path.c_str(), flags, create_mode);
  if (fd < 0) return false;
  if (mode == StreamMode::Read) return open_descriptor(fd);
  return take_descriptor(fd, true);
}

bool TextStream::open_descriptor(int fd) {
  close();
  struct stat st;
  // Looked at again on the open file: the name may have changed in between.
  const bool stat_failed = fstat(fd, &st) != 0;
  if (stat_failed || !S_ISREG(st.st_mode)) {
    int e = stat_failed ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    errno = e;
    return false;
  }
  return take_descriptor(fd, false);
}

bool TextStream::open_copy_of(const TextStream& other) {
  close();
  if (other.fd_ < 0 || other.writing_) return false;
  const int fd = ::fcntl(other.fd_, F_DUPFD_CLOEXEC, 0);
  return fd >= 0 && take_descriptor(fd, false);
}

uint64_t TextStream::file_size() const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0 || st.st_size < 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

bool TextStream::write_to_descriptor(int fd) {
  close();
  return take_descriptor(fd, true);
}

bool TextStream::take_descriptor(int fd, bool writing) {
  if (fd < 0) return false;
  struct stat st;
  opened_size_ = writing && fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  buf_ = new (std::nothrow) char[BUFFER_SIZE];
  capacity_ = BUFFER_SIZE;
  if (!buf_) {
    ::close(fd);
    errno = ENOMEM;
    return false;
  }
  fd_ = fd;
  writing_ = writing;
  error_ = false;
  end_search_ = true;
  end_at_ = UINT64_MAX;
  read_end_ = UINT64_MAX;
  reset_buffer(0);
  return true;
}

bool TextStream::close() {
  if (fd_ < 0) return true;
  bool ok = !writing_ || flush();
  if (::close(fd_) != 0) ok = false;
  fd_ = -1;
  delete[] buf_;
  buf_ = nullptr;
  capacity_ = BUFFER_SIZE;
  pos_ = len_ = 0;
  return ok && !error_;
}

void TextStream::reset_buffer(uint64_t start) {
  buf_start_ = start;
  pos_ = len_ = 0;
}

namespace {

// pread that goes on after a signal: the count read, 0 at the end, -1 on an error.
ssize_t read_at(int fd, char* out, size_t size, uint64_t offset) {
  ssize_t got;
  do {
    got = ::pread(fd, out, size, static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  return got;
}

}  // namespace

// Keeps the unread tail, reads more behind it, at the buffer's end and never past the
// stop. False when nothing new arrived.
bool TextStream::fill() {
  if (error_ || fd_ < 0 || writing_) return false;
  if (buf_start_ + len_ >= stop()) return false;  // every byte up to the end is buffered
  if (pos_ > 0) {
    const size_t tail = len_ - pos_;
    std::memmove(buf_, buf_ + pos_, tail);
    buf_start_ += pos_;
    pos_ = 0;
    len_ = tail;
  }
  const uint64_t next = buf_start_ + len_;
  const size_t want = static_cast<size_t>(std::min<uint64_t>(capacity_ - len_, stop() - next));
  if (want == 0) return false;
  ssize_t got = read_at(fd_, buf_ + len_, want, next);
  if (got < 0) {
    error_ = true;
    return false;
  }
  // A 1Ah byte ends the file: what follows it is never read.
  void* z = end_search_ ? std::memchr(buf_ + len_, 0x1A, static_cast<size_t>(got)) : nullptr;
  if (z) {
    got = static_cast<char*>(z) - (buf_ + len_);
    end_at_ = next + static_cast<uint64_t>(got);
  }
  len_ += static_cast<size_t>(got);
  return got > 0;
}

bool TextStream::set_read_size(size_t n) {
  if (fd_ < 0 || writing_ || n == 0) return false;
  if (n == capacity_) return true;
  char* bigger = new (std::nothrow) char[n];
  if (!bigger) return false;
  const size_t tail = len_ - pos_;
  if (tail <= n) {
    std::memcpy(bigger, buf_ + pos_, tail);
    buf_start_ += pos_;
    pos_ = 0;
    len_ = tail;
  } else {
    reset_buffer(tell());
  }
  delete[] buf_;
  buf_ = bigger;
  capacity_ = n;
  return true;
}

void TextStream::end_window_at(size_t at) {
  len_ = pos_ + at;
  end_at_ = std::min(end_at_, buf_start_ + len_);
}

size_t TextStream::read_line(char* out, size_t size) {
  if (size == 0 || fd_ < 0 || writing_) return 0;
  size_t n = 0;
  const size_t max = size - 1;
  while (n < max) {
    if (pos_ == readable() && !fill()) break;
    const char* p = buf_ + pos_;
    size_t span = std::min(readable() - pos_, max - n);
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', span));
    size_t take = nl ? static_cast<size_t>(nl - p) + 1 : span;
    if (nl && take >= 2 && nl[-1] == '\r') {  // CR LF ends the line as one LF
      std::memcpy(out + n, p, take - 2);
      n += take - 2;
      out[n++] = '\n';
      pos_ += take;
      break;
    }
    if (!nl && p[take - 1] == '\r') {
      // A CR at the end of what may be looked at: it is a line end only when LF follows.
      if (take > 1) {
        std::memcpy(out + n, p, take - 1);
        n += take - 1;
        pos_ += take - 1;
        continue;
      }
      if (pos_ + 1 == readable()) fill();
      if (pos_ + 1 < readable() && buf_[pos_ + 1] == '\n') {
        out[n++] = '\n';
        pos_ += 2;
        break;
      }
      out[n++] = '\r';
      pos_ += 1;
      continue;
    }
    std::memcpy(out + n, p, take);
    n += take;
    pos_ += take;
    if (nl) break;
  }
  out[n] = '\0';
  return n;
}

size_t TextStream::read_raw(char* out, size_t size) {
  if (fd_ < 0 || writing_) return 0;
  // Bytes already buffered come first (they are the file's bytes as they stand); a 1Ah
  // end and a bound do not apply to raw reads.
  size_t n = std::min(size, len_ - pos_);
  std::memcpy(out, buf_ + pos_, n);
  pos_ += n;
  if (n == size) return n;
  const uint64_t from = tell();
  size_t more = 0;
  while (n + more < size) {
    const ssize_t got = read_at(fd_, out + n + more, size - n - more, from + more);
    if (got < 0) error_ = true;
    if (got <= 0) break;
    more += static_cast<size_t>(got);
  }
  reset_buffer(from + more);
  return n + more;
}

bool TextStream::seek(uint64_t offset) { return seek(offset, UINT64_MAX); }

bool TextStream::seek(uint64_t offset, uint64_t end) {
  if (fd_ < 0) return false;
  if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
  if (writing_) {
    if (!flush()) return false;
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return false;
    buf_start_ = offset;
    return true;
  }
  error_ = false;
  read_end_ = end;
  // Within the buffer (or at its end) the bytes there serve; elsewhere nothing is kept.
  // The next read asks the file for what it needs, from the buffer's end.
  if (offset >= buf_start_ && offset <= buf_start_ + len_)
    pos_ = static_cast<size_t>(offset - buf_start_);
  else
    reset_buffer(offset);
  return true;
}

bool TextStream::write(std::string_view text) {
  if (fd_ < 0 || !writing_) return false;
  for (char c : text) {
    if (len_ + 2 > BUFFER_SIZE && !flush()) return false;
    if (c == '\n') buf_[len_++] = '\r';
    buf_[len_++] = c;
  }
  return !error_;
}

uint64_t TextStream::written_size(std::string_view text) {
  return text.size() + static_cast<uint64_t>(std::count(text.begin(), text.end(), '\n'));
}

bool TextStream::flush() {
  if (fd_ < 0 || !writing_) return false;
  if (const int e = write_whole(fd_, buf_, len_)) {
    errno = e;
    error_ = true;
    len_ = 0;
    return false;
  }
  buf_start_ += len_;
  len_ = 0;
  return !error_;
}

bool TextStream::take_back() {
  if (fd_ < 0 || !writing_) return false;
  len_ = 0;
  return ::ftruncate(fd_, static_cast<off_t>(opened_size_)) == 0;
}
