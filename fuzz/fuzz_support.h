// Helpers shared by the fuzz targets: the input as a file the code under test can open.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>

// A file in memory holding `data`, and its name under /proc/self/fd; closed on scope end.
class MemoryFile {
 public:
  MemoryFile(const uint8_t* data, size_t size) {
    fd_ = memfd_create("fuzz-input", MFD_CLOEXEC);
    if (fd_ < 0) std::abort();
    for (size_t done = 0; done < size;) {
      const ssize_t put = write(fd_, data + done, size - done);
      if (put <= 0) std::abort();
      done += static_cast<size_t>(put);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemoryFile() { close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  const std::string& path() const { return path_; }
  // A new descriptor of the same file, for code that takes one over.
  int reopen() const { return dup(fd_); }

 private:
  int fd_ = -1;
  std::string path_;
};

// Stops the run loudly when a property the code promises does not hold, naming the
// check that failed.
inline void fuzz_check_at(bool ok, const char* file, int line, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::abort();
}
#define fuzz_check(ok) fuzz_check_at((ok), __FILE__, __LINE__, #ok)
