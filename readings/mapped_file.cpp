/*
 * Opens a path, accepts only a regular file and maps its bytes for reading; the destructor unmaps
 * what was mapped.
 */
#include "readings/mapped_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>

MappedFile::MappedFile(const std::string& path, std::string* error) {
  const auto fail = [&](const char* why) {
    if (error) *error = path + ": " + why;
  };
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    fail(std::strerror(errno));
    return;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    fail(std::strerror(errno));
  } else if (!S_ISREG(st.st_mode)) {
    fail("not a regular file");
  } else if (st.st_size == 0) {
    ok_ = true;  // an empty file: nothing to map
  } else {
    size_ = static_cast<size_t>(st.st_size);
    void* p = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) {
      // bytes() pairs data_ with size_, so a failed map must leave both empty.
      size_ = 0;
      fail(std::strerror(errno));
    } else {
      data_ = p;
      ok_ = true;
    }
  }
  // The mapping stays valid without its descriptor, so success and failure both end here.
  close(fd);
}

MappedFile::~MappedFile() {
  if (data_) munmap(data_, size_);
}
