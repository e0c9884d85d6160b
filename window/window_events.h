// Waiting for the window's events without looking again and again. SDL waits on the
// display's connection for the drivers that have one (X11, Wayland), woken also by an
// event another thread pushes. Its offscreen and dummy drivers have none, and there SDL
// would look every millisecond: for those an event watch rings a bell whenever an event
// is pushed (by a test, or the thread that waits for a command), and the wait sleeps
// until the bell rings or the time is up.
#pragma once

#include <SDL.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>

// True for SDL's drivers that show nothing and have no connection to wait on (offscreen,
// dummy).
bool is_invisible_video_driver(const char* name);

class WindowEventWait {
 public:
  WindowEventWait() = default;
  ~WindowEventWait() { stop(); }
  WindowEventWait(const WindowEventWait&) = delete;
  WindowEventWait& operator=(const WindowEventWait&) = delete;

  // Starts waiting in the way the current video driver needs.
  void start();
  void stop();
  // Waits at most timeout_ms for an event; true with it in *e.
  bool wait(SDL_Event* e, int timeout_ms);

 private:
  static int SDLCALL ring(void* self, SDL_Event* e);

  bool watching_ = false;
  std::mutex mutex_;
  std::condition_variable bell_;
  uint64_t rung_ = 0;
};
