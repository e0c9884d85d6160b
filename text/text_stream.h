// DOS text-mode file streams, the one way both programs read and write files.
//
// Reading turns CR LF into LF (a lone CR stays) and ends at the first 1Ah byte.
// Positions (tell, seek) are raw byte offsets in the file as stored, so a seek to a
// position taken by tell() before a read_line() returns the same line again.
// Writing turns LF into CR LF. The stream owns its descriptor and closes it.
// A scanner may also look at what was read ahead where it lies in the read buffer
// (window, take, read_ahead) instead of copying it line by line.
//
// Reading, in raw offsets (what a seek leaves):
// - Buffered: one stretch of the file's bytes as stored, never a 1Ah (a read that meets
//   one keeps the bytes before it). tell() lies in the stretch or at its end; a seek
//   there keeps the stretch, a seek elsewhere drops it. A seek reads nothing.
// - The file: every read names its offset, the stretch's end; the descriptor's own
//   position is never used.
// - The end: line reads and the window stop at the first of the end of the file, the
//   first 1Ah met since the file was opened (also after a seek past it) and the bound of
//   the last seek. Which comes first follows from these offsets alone, whatever seeks
//   came before; bytes buffered past a bound stay buffered, unread. A CR LF split by the
//   bound reads as a CR.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class StreamMode {
  Read,  // existing regular file, read only, opened without ever blocking: a
         // directory is refused (EISDIR), a FIFO, device or socket too (EINVAL)
  // Write and Append reach the file through the user's own links only, and refuse a
  // FIFO, device or directory in its place at once (text/writable_file.h).
  Write,            // created or truncated
  Append,           // created if missing, written at its end
  CreateNew,        // created exclusively with mode 0600, no link followed; fails if it exists
  CreateExclusive,  // the same with mode 0666 less the umask: a file for the user to keep
};

class TextStream {
 public:
  // Size of the one read buffer: no read from the file is larger, unless a reader
  // asks for a larger buffer for a while (set_read_size).
  static constexpr size_t BUFFER_SIZE = 64 * 1024;

  TextStream() = default;
  ~TextStream();
  TextStream(TextStream&& other) noexcept;
  TextStream& operator=(TextStream&& other) noexcept;
  TextStream(const TextStream&) = delete;
  TextStream& operator=(const TextStream&) = delete;

  // Opens `path`; false (with errno set) when it cannot be opened in that mode.
  bool open(const std::string& path, StreamMode mode);
  // Reads from `fd`, an open descriptor of a regular file positioned anywhere (the stream
  // starts at offset 0); the stream owns it from now on, and closes it also on failure.
  bool open_descriptor(int fd);
  // Writes to `fd`, an open descriptor, where its offset stands (at its end when it was
  // opened with O_APPEND); the stream owns it from now on, and closes it also on failure.
  bool write_to_descriptor(int fd);
  // Reads the file `other` reads (a reading stream) through a descriptor of its own, with
  // a buffer and position of its own from offset 0: a reader on another thread.
  bool open_copy_of(const TextStream& other);
  bool is_open() const { return fd_ >= 0; }
  // Flushes what was written and closes; false when a write or the close failed.
  bool close();

  // Reads one line like fgets with a buffer of `size` bytes: at most size - 1 bytes,
  // stopping after the first LF, always NUL-terminated. Returns the bytes stored
  // (NUL bytes of the file included), 0 at end of file or on a read error.
  size_t read_line(char* out, size_t size);
  // Reads up to `size` bytes exactly as they stand in the file (no translation, no 1Ah
  // end). Returns the count, 0 at end of file or on error.
  size_t read_raw(char* out, size_t size);

  // A failed read from the file; cleared by the next seek.
  bool error() const { return error_; }
  // A reader of the same file on a stream of its own (open_copy_of) found a read failing
  // for this one: error() is true until the next seek.
  void note_read_error() { error_ = true; }
  // Raw offset of the first 1Ah met since the file was opened, UINT64_MAX before one.
  uint64_t end_marker() const { return end_at_; }
  // The size of the file as it stands, or 0 when it cannot be told.
  uint64_t file_size() const;
  // Raw offset of the next byte to be read.
  uint64_t tell() const { return buf_start_ + pos_; }
  // Moves the read position to a raw offset and lifts any bound. False when the stream
  // is not open or the offset is past what a file offset can be; nothing is read.
  bool seek(uint64_t offset);
  // The same, and the reads that follow (until the next seek) take no byte at or past
  // the raw offset `end`: a reader of one stretch of the file reads only that stretch
  // from the file, as if the file ended at `end`. read_raw is not bounded.
  bool seek(uint64_t offset, uint64_t end);

  // In-place reading. The window is the bytes read ahead and not yet taken, as they
  // stand in the file, from tell() on; it never reaches the end (a 1Ah, the bound). The
  // pointer stays valid until the next read_ahead, read, seek or close.
  const char* window() const { return buf_ + pos_; }
  size_t window_size() const { return readable() - pos_; }
  // Takes n bytes (at most window_size()) of the window: tell() moves on by n.
  void take(size_t n) { pos_ += n; }
  // Keeps the window's bytes at the start of the buffer and reads more behind them, so
  // the window may then begin elsewhere in memory. False when nothing new came: at the
  // end (of the file, a 1Ah, the bound), on a read error (error()), or with a full
  // buffer.
  bool read_ahead() { return fill(); }
  // A reader that sweeps every byte of the window itself may turn the stream's own 1Ah
  // search off: the window may then hold a 1Ah, and the reader, on meeting it, calls
  // end_window_at with its place in the window. The window is cut there and nothing from
  // it on is read, as if the stream had met it. Turn the search on again before anything
  // other than that reader reads on.
  void set_end_search(bool on) { end_search_ = on; }
  void end_window_at(size_t at);
  // A reader that walks the whole file at once may read it in larger blocks: the buffer
  // becomes n bytes (BUFFER_SIZE again when done). The window's bytes stay when they fit,
  // else they are dropped and read again; tell() is unchanged. False, with the buffer as
  // it was, when the memory is not there or the stream is not reading.
  bool set_read_size(size_t n);
  size_t read_size() const { return capacity_; }

  // Writes text, each LF as CR LF. False when the text cannot be written.
  bool write(std::string_view text);
  // The number of bytes write(text) puts in the file.
  static uint64_t written_size(std::string_view text);
  bool flush();
  // Takes back what this writer added: what is buffered is dropped and the file cut back
  // to the length it had when opened (after a failed write). False when it cannot be cut.
  bool take_back();

 private:
  bool fill();
  bool take_descriptor(int fd, bool writing);
  void reset_buffer(uint64_t start);
  // Where reading stops: the 1Ah met first or the bound, whichever comes first.
  uint64_t stop() const { return end_at_ < read_end_ ? end_at_ : read_end_; }
  // Index in the buffer where the bytes reads may take end (never below pos_).
  size_t readable() const {
    const uint64_t end = buf_start_ + len_;
    if (end <= read_end_) return len_;
    return read_end_ <= buf_start_ + pos_ ? pos_ : static_cast<size_t>(read_end_ - buf_start_);
  }

  int fd_ = -1;
  bool writing_ = false;
  bool error_ = false;
  bool end_search_ = true;  // fill() looks for a 1Ah in what it reads
  // Raw offset of the first 1Ah byte met since the file was opened: nothing from there
  // on is read, also after a seek beyond it. No 1Ah met: UINT64_MAX.
  uint64_t end_at_ = UINT64_MAX;
  char* buf_ = nullptr;
  size_t capacity_ = BUFFER_SIZE;   // bytes buf_ holds
  size_t pos_ = 0;                  // tell() - buf_start_: at most len_
  size_t len_ = 0;                  // bytes buffered (reading), or waiting to be written
  uint64_t buf_start_ = 0;          // raw offset of buf_[0]
  uint64_t read_end_ = UINT64_MAX;  // the bound: no byte at or past this offset is read
  uint64_t opened_size_ = 0;        // a writer's file length when it was opened
};
