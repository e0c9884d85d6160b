/*
 * Reads and writes text files through one buffer over a POSIX descriptor, turning CR LF into LF in
 * read_line and LF into CR LF in write. Opening ends in take_descriptor, which allocates the
 * buffer; fill then loads it for reading, or flush empties it when writing. While reading,
 * buf_start_ is the file offset of buf_[0], and fill needs the descriptor to stand at buf_start_ +
 * len_, so seeks must keep the two in step. A write error stays in error_ until the stream is
 * opened again, which lets close report it.
 */
#include "console/text_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

TextStream::~TextStream() { close(); }

TextStream::TextStream(TextStream&& other) noexcept { *this = std::move(other); }

// A file already open here is closed first and the result of that is dropped. The source gives up
// fd_ and buf_, so the buffer has one owner.
TextStream& TextStream::operator=(TextStream&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    writing_ = other.writing_;
    error_ = other.error_;
    ended_ = other.ended_;
    end_search_ = other.end_search_;
    end_at_ = other.end_at_;
    buf_ = std::exchange(other.buf_, nullptr);
    pos_ = std::exchange(other.pos_, 0);
    len_ = std::exchange(other.len_, 0);
    buf_start_ = other.buf_start_;
    read_end_ = other.read_end_;
  }
  return *this;
}

bool TextStream::open(const std::string& path, StreamMode mode) {
  close();
  int flags = O_CLOEXEC;
  switch (mode) {
    // O_NONBLOCK keeps the open from hanging if a FIFO takes the name after the stat below.
    case StreamMode::Read: flags |= O_RDONLY | O_NONBLOCK | O_NOCTTY; break;
    case StreamMode::Write: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case StreamMode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
    case StreamMode::CreateNew: flags |= O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW; break;
  }
  if (mode == StreamMode::Read) {
    // A FIFO would block the open, a device may do anything on it: neither is opened.
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
      return false;
    }
  }
  int fd = ::open(path.c_str(), flags, mode == StreamMode::CreateNew ? 0600 : 0666);
  if (fd < 0) return false;
  if (mode == StreamMode::Read) return open_descriptor(fd);
  return take_descriptor(fd, true);
}

// Takes ownership of fd: on failure it is closed here, not by the caller.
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

// Expects a closed stream, since buf_ is overwritten without being freed. fd_ is set only once the
// buffer exists.
bool TextStream::take_descriptor(int fd, bool writing) {
  buf_ = new (std::nothrow) char[BUFFER_SIZE];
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
  // A descriptor handed in may stand anywhere in the file, while buf_start_ has just been set to
  // 0.
  if (!writing && ::lseek(fd, 0, SEEK_SET) < 0) {
    const int e = errno;
    close();
    errno = e;
    return false;
  }
  return true;
}

// The stream ends up closed even when a step fails. False also reports an error_ set earlier;
// closing twice gives true.
bool TextStream::close() {
  if (fd_ < 0) return true;
  bool ok = !writing_ || flush();
  if (::close(fd_) != 0) ok = false;
  fd_ = -1;
  delete[] buf_;
  buf_ = nullptr;
  pos_ = len_ = 0;
  return ok && !error_;
}

// Leaves end_at_ alone, so an end found earlier still holds after a seek.
void TextStream::reset_buffer(uint64_t start) {
  buf_start_ = start;
  pos_ = len_ = 0;
  ended_ = false;
}

// Keeps the unread tail, reads more behind it. False when nothing new arrived.
bool TextStream::fill() {
  if (ended_ || error_ || fd_ < 0 || writing_) return false;
  if (buf_start_ + len_ >= end_at_) {
    ended_ = true;
    return false;
  }
  size_t tail = len_ - pos_;
  if (pos_ > 0) {
    std::memmove(buf_, buf_ + pos_, tail);
    buf_start_ += pos_;
    pos_ = 0;
    len_ = tail;
  }
  size_t want = BUFFER_SIZE - len_;
  const uint64_t next = buf_start_ + len_;
  // The limit given to seek stops the reading without setting ended_, so a later seek with a
  // larger end can read on.
  if (next >= read_end_) return false;
  if (read_end_ - next < want) want = static_cast<size_t>(read_end_ - next);
  ssize_t got;
  do {
    got = ::read(fd_, buf_ + len_, want);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    error_ = true;
    return false;
  }
  if (got == 0) return false;
  // A 1Ah byte ends the file: what follows it is never read.
  void* z = end_search_ ? std::memchr(buf_ + len_, 0x1A, static_cast<size_t>(got)) : nullptr;
  if (z) {
    // Only the bytes before the 1Ah count: at index 3 of a chunk read at offset 4096 it gives got
    // 3 and end_at_ 4099. As the first byte it gives got 0, and fill returns false.
    got = static_cast<char*>(z) - (buf_ + len_);
    ended_ = true;
    end_at_ = std::min(end_at_, buf_start_ + len_ + static_cast<uint64_t>(got));
  }
  len_ += static_cast<size_t>(got);
  return got > 0;
}

void TextStream::end_window_at(size_t at) {
  len_ = pos_ + at;
  ended_ = true;
  end_at_ = std::min(end_at_, buf_start_ + len_);
}

size_t TextStream::read_line(char* out, size_t size) {
  if (size == 0 || fd_ < 0 || writing_) return 0;
  size_t n = 0;
  const size_t max = size - 1;
  while (n < max) {
    if (pos_ == len_ && !fill()) break;
    const char* p = buf_ + pos_;
    size_t span = std::min(len_ - pos_, max - n);
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', span));
    size_t take = nl ? static_cast<size_t>(nl - p) + 1 : span;
    if (nl && take >= 2 && nl[-1] == '\r') {  // CR LF ends the line as one LF
      std::memcpy(out + n, p, take - 2);
      n += take - 2;
      out[n++] = '\n';
      pos_ += take;
      break;
    }
    // With size 4 and "ab\r\n" buffered, span is 3 and ends on the CR: "ab" is copied, and the
    // next round turns CR LF into the one LF that still fits.
    if (!nl && p[take - 1] == '\r') {
      // A CR at the end of what may be looked at: it is a line end only when LF follows.
      if (take > 1) {
        std::memcpy(out + n, p, take - 1);
        n += take - 1;
        pos_ += take - 1;
        continue;
      }
      // fill may move the CR to the front of the buffer, so the test below goes through buf_ and
      // pos_ again, not through p.
      if (pos_ + 1 == len_) fill();
      if (pos_ + 1 < len_ && buf_[pos_ + 1] == '\n') {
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
  size_t n = 0;
  // Bytes already buffered come first; a 1Ah end does not apply to raw reads.
  if (pos_ < len_ && !ended_) {
    n = std::min(size, len_ - pos_);
    std::memcpy(out, buf_ + pos_, n);
    pos_ += n;
  }
  if (n < size) {
    uint64_t at = tell();
    // The descriptor may be ahead of the reading position, because fill reads ahead and a 1Ah
    // leaves bytes behind it unused.
    if (::lseek(fd_, static_cast<off_t>(at), SEEK_SET) < 0) {
      error_ = true;
      return n;
    }
    reset_buffer(at);
    while (n < size) {
      ssize_t got = ::read(fd_, out + n, size - n);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) error_ = true;
      if (got <= 0) break;
      n += static_cast<size_t>(got);
    }
    buf_start_ = at + n;
  }
  return n;
}

bool TextStream::seek(uint64_t offset) { return seek(offset, UINT64_MAX); }

bool TextStream::seek(uint64_t offset, uint64_t end) {
  if (fd_ < 0) return false;
  if (writing_) {
    if (!flush()) return false;
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return false;
    buf_start_ = offset;
    return true;
  }
  error_ = false;
  read_end_ = end;
  if (offset >= buf_start_ && offset <= buf_start_ + len_) {
    pos_ = static_cast<size_t>(offset - buf_start_);
    // Bytes buffered beyond the end are dropped, and the file is read on from the end.
    if (buf_start_ + len_ > end) {
      // With buf_start_ 1000 and len_ 500, seek(1100, 1200) gives pos_ 100 and len_ 200, and the
      // descriptor goes back to 1200, where fill continues. An end before offset leaves len_ equal
      // to pos_, so nothing is unread.
      len_ = static_cast<size_t>(std::max(end, offset) - buf_start_);
      if (::lseek(fd_, static_cast<off_t>(buf_start_ + len_), SEEK_SET) < 0) return false;
    }
    return true;
  }
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return false;
  reset_buffer(offset);
  return true;
}

bool TextStream::write(std::string_view text) {
  if (fd_ < 0 || !writing_) return false;
  for (char c : text) {
    // Room for two bytes is kept because an LF takes two; the pair is thus never split by this
    // flush.
    if (len_ + 2 > BUFFER_SIZE && !flush()) return false;
    if (c == '\n') buf_[len_++] = '\r';
    buf_[len_++] = c;
  }
  return !error_;
}

bool TextStream::flush() {
  if (fd_ < 0 || !writing_) return false;
  size_t done = 0;
  while (done < len_) {
    ssize_t put = ::write(fd_, buf_ + done, len_ - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // The unwritten bytes are dropped, so close does not try them again, but error_ makes it
      // return false.
      error_ = true;
      len_ = 0;
      return false;
    }
    done += static_cast<size_t>(put);
  }
  buf_start_ += len_;
  len_ = 0;
  return !error_;
}

bool TextStream::sync() {
  if (!flush()) return false;
  return ::fsync(fd_) == 0;
}
