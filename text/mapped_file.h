// A regular file read through memory mappings, one window at a time: a sweep over a large
// file looks at its bytes where they lie in the page cache instead of copying them, and
// holds only the window's pages. Read only; the file is closed and the window given back
// on destruction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Opens a regular file; false (errno set) when it cannot be opened or is no regular file.
  bool open(const std::string& path);
  uint64_t size() const { return size_; }
  // Maps the bytes [offset, offset + length) of the file (offset a multiple of
  // WINDOW_ALIGN, the range within the file), giving back the window before; null when
  // the mapping fails. Valid until the next map() or the end of the object.
  static constexpr uint64_t WINDOW_ALIGN = 64 * 1024;
  const char* map(uint64_t offset, size_t length);

 private:
  void unmap();
  int fd_ = -1;
  uint64_t size_ = 0;
  void* window_ = nullptr;
  size_t window_length_ = 0;
};
