#include "window/window_events.h"

#include <chrono>

namespace {

// After the bell an event is on its way into the queue: it is looked for this many
// times, a millisecond apart, before the wait goes on.
constexpr int ARRIVAL_LOOKS = 20;

}  // namespace

bool is_invisible_video_driver(const char* name) {
  return name && (SDL_strcasecmp(name, "offscreen") == 0 || SDL_strcasecmp(name, "dummy") == 0);
}

int SDLCALL WindowEventWait::ring(void* self, SDL_Event* e) {
  // SDL marks the end of each look at the queue with an event of its own.
  if (e->type == SDL_POLLSENTINEL) return 0;
  auto* w = static_cast<WindowEventWait*>(self);
  {
    std::lock_guard<std::mutex> lock(w->mutex_);
    ++w->rung_;
  }
  w->bell_.notify_all();
  return 0;
}

void WindowEventWait::start() {
  if (watching_ || !is_invisible_video_driver(SDL_GetCurrentVideoDriver())) return;
  SDL_AddEventWatch(ring, this);
  watching_ = true;
}

void WindowEventWait::stop() {
  if (!watching_) return;
  SDL_DelEventWatch(ring, this);
  watching_ = false;
}

bool WindowEventWait::wait(SDL_Event* e, int timeout_ms) {
  if (!watching_) return SDL_WaitEventTimeout(e, timeout_ms) != 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    uint64_t seen;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      seen = rung_;
    }
    if (SDL_PollEvent(e)) return true;
    std::unique_lock<std::mutex> lock(mutex_);
    if (!bell_.wait_until(lock, deadline, [&] { return rung_ != seen; })) {
      lock.unlock();
      return SDL_PollEvent(e) != 0;
    }
    lock.unlock();
    // The watch is told of an event just before it joins the queue.
    for (int look = 0; look < ARRIVAL_LOOKS; ++look) {
      if (SDL_PollEvent(e)) return true;
      SDL_Delay(1);
    }
  }
}
