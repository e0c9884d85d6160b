#include "shell/window_loader.h"

#include <dlfcn.h>

#include "console/system_services.h"
#include "text/file_name.h"

std::string window_module_path() {
  return get_program_dir() + "/" + TANLOG_MODULE_DIR + "/" + WINDOW_MODULE_FILE;
}

ModuleWindow::~ModuleWindow() {
  close();
  // SDL may leave threads of its own running after it quits: RTLD_NODELETE keeps the
  // module's code (and SDL's) mapped once the handle is gone.
  if (handle_) dlclose(handle_);
}

bool ModuleWindow::open(const WindowOptions& options, std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  if (open_) return true;
  if (!handle_) {
    const std::string path = window_module_path();
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle_) {
      const char* why = dlerror();
      // The message names the path: it is printed as every name is.
      *error = "cannot load the window module: " + shown_name(why ? why : path.c_str());
      return false;
    }
    using Entry = const WindowModule* (*)();
    void* entry = dlsym(handle_, WINDOW_MODULE_ENTRY);
    module_ = entry ? reinterpret_cast<Entry>(entry)() : nullptr;
    if (!module_) {
      *error = "the window module " + shown_name(path) + " has no " + WINDOW_MODULE_ENTRY;
      dlclose(handle_);
      handle_ = nullptr;
      return false;
    }
  }
  open_ = module_->open(options, error);
  return open_;
}

void ModuleWindow::close() {
  if (!open_) return;
  module_->close();
  open_ = false;
}

int ModuleWindow::scale() const { return open_ ? module_->scale() : 1; }
