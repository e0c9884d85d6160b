// A whole file seen as bytes, mapped read-only for as long as the object lives: the kanji
// dictionary's sources are read once, in place, without a copy.
#pragma once

#include <string>
#include <string_view>

class MappedFile {
 public:
  // Maps the regular file at `path`; on failure bytes() is empty and `error` (may be null)
  // says why, as "PATH: REASON".
  MappedFile(const std::string& path, std::string* error);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  bool ok() const { return ok_; }
  std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

 private:
  void* data_ = nullptr;
  size_t size_ = 0;
  bool ok_ = false;
};
