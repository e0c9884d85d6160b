#include "window/display_loss.h"

#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <cstdlib>
#include <string>

#include "text/break_guard.h"

namespace {

// The library SDL's x11 driver loads, by the name it loads it by.
constexpr const char* X11_LIBRARY = "libX11.so.6";

using SetHandler = XIOErrorHandler (*)(XIOErrorHandler);

struct Watch {
  bool set = false;
  XIOErrorHandler previous = nullptr;
  // Made when the handler is set: the handler itself only writes it.
  std::string message;
};

// Never destroyed: a connection lost while exit() runs the destructors still finds it.
Watch& watch() {
  static Watch* const w = new Watch;
  return *w;
}

// Xlib calls this once the connection is lost, and would end the program by exit() if it
// returned. It writes the line and ends through the cleanups; nothing here talks to X.
int on_connection_lost(Display*) {
  const ssize_t ignored = write(STDERR_FILENO, watch().message.data(), watch().message.size());
  (void)ignored;
  end_with_cleanups(EXIT_FAILURE);
}

// XSetIOErrorHandler of the libX11 already mapped, or null when it is not.
SetHandler find_set_handler(void** library) {
  *library = dlopen(X11_LIBRARY, RTLD_LAZY | RTLD_NOLOAD);
  if (!*library) return nullptr;
  void* symbol = dlsym(*library, "XSetIOErrorHandler");
  if (!symbol) {
    dlclose(*library);
    *library = nullptr;
    return nullptr;
  }
  return reinterpret_cast<SetHandler>(symbol);
}

}  // namespace

void watch_display_connection() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (watch().set || !driver || SDL_strcmp(driver, "x11") != 0) return;
  void* library = nullptr;
  const SetHandler set_handler = find_set_handler(&library);
  if (!set_handler) return;
  const char* name = SDL_getenv("DISPLAY");
  watch().message = "tanlog: the window's display has gone away";
  if (name && *name) watch().message += std::string(" (DISPLAY=") + name + ")";
  watch().message += '\n';
  watch().previous = set_handler(on_connection_lost);
  watch().set = true;
  dlclose(library);
}

void stop_watching_display_connection() {
  if (!watch().set) return;
  watch().set = false;
  // SDL may have unloaded libX11 with its driver: then no handler is left to put back.
  void* library = nullptr;
  const SetHandler set_handler = find_set_handler(&library);
  if (!set_handler) return;
  set_handler(watch().previous);
  dlclose(library);
}
