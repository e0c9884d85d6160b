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

// The table of a library's functions that a layer calls, loaded once: `find_all` fills
// `Table` from the library (find() for each function). Kept as a function's static, it is
// loaded by the first call, from whichever thread, and kept for the life of the program.
template <typename Table>
class LibraryTable {
 public:
  using FindAll = bool (*)(SharedLibrary& library, Table& table);
  LibraryTable(const char* soname, FindAll find_all)
      : library_(soname), ok_(find_all(library_, table_)) {}

  // The table; null, with the library's one-line reason in `error` (may be null), when the
  // library or one of the functions is missing.
  const Table* get(std::string* error) const {
    if (ok_) return &table_;
    if (error) *error = library_.error();
    return nullptr;
  }

 private:
  SharedLibrary library_;
  Table table_{};
  bool ok_;
};
