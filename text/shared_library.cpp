/*
 * Wraps dlopen, dlsym and dlclose, keeping a failure as one line of text.
 */
#include "text/shared_library.h"

#include <dlfcn.h>

SharedLibrary::SharedLibrary(const char* soname)
    : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)), soname_(soname) {
  if (!handle_) {
    const char* why = dlerror();
    error_ = why ? why : "cannot load " + soname_;
  }
}

SharedLibrary::~SharedLibrary() {
  if (handle_) dlclose(handle_);
}

void* SharedLibrary::lookup(const char* name) {
  if (!handle_) return nullptr;
  void* symbol = dlsym(handle_, name);
  // The first failure stays: later missing names do not replace the message.
  if (!symbol && error_.empty()) error_ = soname_ + " has no " + name;
  return symbol;
}
