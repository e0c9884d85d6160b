/*
 * Maps one window of an open regular file at a time, with unmap() run before each new mapping and
 * on destruction.
 */
#include "text/mapped_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <sys/mman.h>
#include <sys/stat.h>

MappedFile::~MappedFile() {
  unmap();
  if (fd_ >= 0) ::close(fd_);
}

bool MappedFile::open(const std::string& path) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would block before fstat could reject
  // it.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) return false;
  struct stat st;
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    errno = EINVAL;
    return false;
  }
  size_ = static_cast<uint64_t>(st.st_size);
  return true;
}

void MappedFile::unmap() {
  if (window_) ::munmap(window_, window_length_);
  window_ = nullptr;
  window_length_ = 0;
}

const char* MappedFile::map(uint64_t offset, size_t length) {
  // Done before the checks, so the earlier window is gone even when null is returned.
  unmap();
  if (fd_ < 0 || length == 0 || offset % WINDOW_ALIGN != 0 || offset + length > size_)
    return nullptr;
  void* p = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_,
                   static_cast<off_t>(offset));
  if (p == MAP_FAILED) return nullptr;
  window_ = p;
  window_length_ = length;
  return static_cast<const char*>(p);
}
