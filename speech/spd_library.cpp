#include "speech/spd_library.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {

constexpr const char* LIBRARY_NAME = "libspeechd.so.2";

// The handle of the loaded library. RTLD_NODELETE keeps the code mapped after the
// handle is closed at exit, while a link's thread (or libspeechd's own reader) may still
// be running in it.
class LoadedLibrary {
 public:
  LoadedLibrary() : handle_(dlopen(LIBRARY_NAME, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {
    if (!handle_) {
      const char* why = dlerror();
      error_ = why ? why : std::string("cannot load ") + LIBRARY_NAME;
      return;
    }
    ok_ = find(table_.get_default_address, "spd_get_default_address") &&
          find(table_.free_address, "SPDConnectionAddress__free") &&
          find(table_.open2, "spd_open2") && find(table_.close, "spd_close") &&
          find(table_.get_client_id, "spd_get_client_id") &&
          find(table_.set_notification_on, "spd_set_notification_on") &&
          find(table_.set_output_module, "spd_set_output_module") &&
          find(table_.set_language, "spd_set_language") &&
          find(table_.set_synthesis_voice, "spd_set_synthesis_voice") &&
          find(table_.set_voice_rate, "spd_set_voice_rate") &&
          find(table_.set_voice_pitch, "spd_set_voice_pitch") &&
          find(table_.set_volume, "spd_set_volume") && find(table_.say, "spd_say") &&
          find(table_.speak_char, "spd_char") && find(table_.cancel, "spd_cancel");
  }
  ~LoadedLibrary() {
    if (handle_) dlclose(handle_);
  }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  const SpdLibrary* table() const { return ok_ ? &table_ : nullptr; }
  const std::string& error() const { return error_; }

 private:
  template <typename F>
  bool find(F& slot, const char* name) {
    void* symbol = dlsym(handle_, name);
    if (!symbol) {
      error_ = std::string(LIBRARY_NAME) + " has no " + name;
      return false;
    }
    slot = reinterpret_cast<F>(symbol);
    return true;
  }

  void* handle_;
  SpdLibrary table_{};
  bool ok_ = false;
  std::string error_;
};

const LoadedLibrary& loaded() {
  static const LoadedLibrary library;  // initialised once, whichever thread asks first
  return library;
}

}  // namespace

const SpdLibrary* load_spd_library(std::string* error) {
  const SpdLibrary* table = loaded().table();
  if (!table && error) *error = loaded().error();
  return table;
}

const SpdLibrary& spd_library() {
  const SpdLibrary* table = loaded().table();
  if (!table) std::abort();  // a connection exists only once the library has loaded
  return *table;
}
