// A shared library opened by name at run time (dlopen), for a library only some runs
// need: its functions are looked up one by one into a table of the caller's.
//
// The library stays mapped for the life of the program even after the handle closes
// (RTLD_NODELETE): threads it started may still be running in it at exit.
#pragma once

#include <string>

class SharedLibrary {
 public:
  // Opens `soname` (resolving every symbol now); see ok() and error().
  explicit SharedLibrary(const char* soname);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // True while the library is open and every find() has succeeded.
  bool ok() const { return handle_ && error_.empty(); }
  // Why not: one line, naming the library or the missing function.
  const std::string& error() const { return error_; }

  // Sets `slot` to the function `name`; false (and error() set) when the library is not
  // open or lacks it.
  template <typename F>
  bool find(F& slot, const char* name) {
    void* symbol = lookup(name);
    if (!symbol) return false;
    slot = reinterpret_cast<F>(symbol);
    return true;
  }

 private:
  void* lookup(const char* name);

  void* handle_ = nullptr;
  std::string soname_;
  std::string error_;
};
