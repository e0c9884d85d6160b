#include "window/window_backend.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "console/graphic_layer.h"
#include "console/screen_backend.h"
#include "console/unifont.h"
#include "text/thread_start.h"
#include "window/display_loss.h"
#include "window/png_file.h"
#include "window/window_compose.h"
#include "window/window_damage.h"
#include "window/window_events.h"
#include "window/window_keys.h"

namespace {

// A poll this soon after the last look at the input answers from what was read then.
constexpr int POLL_INTERVAL_MS = 2;
// Room left for the window's frame and title when the scale is chosen.
constexpr int FRAME_ALLOWANCE = 64;
constexpr int MAX_SCALE = 8;

// While a command runs the window looks at its events at least this often.
constexpr int CHILD_WAIT_SLICE_MS = 1000;

// True when SDL_VIDEODRIVER (a name or a comma-separated list) names `driver`.
bool driver_named_by_environment(const char* driver) {
  const char* value = SDL_getenv("SDL_VIDEODRIVER");
  if (!value || !driver) return false;
  const std::string list = value;
  size_t from = 0;
  for (;;) {
    const size_t comma = list.find(',', from);
    const std::string name =
        list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    if (SDL_strcasecmp(name.c_str(), driver) == 0) return true;
    if (comma == std::string::npos) return false;
    from = comma + 1;
  }
}

// Why no window opens when only an invisible driver could be had.
std::string no_display_message() {
  const char* x11 = SDL_getenv("DISPLAY");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  if ((!x11 || !*x11) && (!wayland || !*wayland))
    return "cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are not set)";
  std::string named =
      x11 && *x11 ? std::string("DISPLAY=") + x11 : std::string("WAYLAND_DISPLAY=") + wayland;
  return "cannot open a window: the display does not answer (" + named + ")";
}

// The event a waiting thread posts when the child it waited for has ended.
Uint32 child_ended_event() {
  static const Uint32 type = SDL_RegisterEvents(1);
  return type;
}

}  // namespace

class WindowBackend final : public ScreenBackend {
 public:
  ~WindowBackend() override { close(); }

  bool open(const WindowOptions& options, std::string* error);
  void close();
  int scale() const { return scale_; }

  int rows() const override { return MIN_TEXT_ROWS; }
  void present() override;
  void read_keys(int timeout_ms, std::vector<KeyEvent>& keys) override;
  int poll_interval_ms() const override { return POLL_INTERVAL_MS; }
  void discard_input() override;
  void ring_bell() override;
  void suspend() override {}
  // Taken back: the picture is shown again (a changed one is also written).
  void resume() override { exposed_ = true; }
  bool has_graphic_screen() const override { return true; }
  bool end_requested() const override { return closing_; }
  int wait_for_child(pid_t pid) override;
  // Text input stays on for the window's whole life (the letters arrive as text); a
  // prompt shows the input method's candidates at the message row.
  void set_text_input(bool on) override {
    if (!window_ || !on) return;
    SDL_Rect r{0, (rows() - 2) * CELL_HEIGHT * scale_, GRAPHIC_WIDTH * scale_,
               CELL_HEIGHT * scale_};
    SDL_SetTextInputRect(&r);
  }

 private:
  // Notes what a window event asks for (a close, a redraw); true when it was one.
  bool handle_window_event(const SDL_Event& e);
  void handle(const SDL_Event& e, std::vector<KeyEvent>& keys);
  // Shows the whole picture, or the rows' stretches of the cells marked in dirty_.
  void show_picture();
  void show_cells();
  void show_area(const SDL_Rect& area, SDL_Surface* surface);
  void write_screenshot();

  SDL_Window* window_ = nullptr;
  SDL_Surface* picture_ = nullptr;  // 640 x 400, the composed picture
  int scale_ = 1;
  std::string screenshot_path_;
  bool screenshot_failed_ = false;
  bool closing_ = false;
  bool exposed_ = false;  // the window asks to be drawn again
  PictureRecord record_;  // what rgb_ was made from
  std::vector<CellLook> looks_;
  std::vector<uint8_t> dirty_;
  std::vector<uint8_t> rgb_;
  WindowEventWait events_;
};

bool WindowBackend::open(const WindowOptions& options, std::string* error) {
  // The font is read once a run; only when it could not be read is it tried again, for
  // the message.
  if (!unifont_glyph(U' ') && !load_unifont(UNIFONT_JP_PATH, error)) return false;
  // The picture is composed in memory and copied to the window's own surface: no
  // accelerated renderer (and with it no graphics driver stack) is needed for that.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  // SDL's drivers that show nothing are used only when SDL_VIDEODRIVER names them (tests,
  // screenshots); SDL would otherwise fall back on them when there is no display.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (is_invisible_video_driver(driver) && !driver_named_by_environment(driver)) {
    *error = no_display_message();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  // From here on a display that goes away ends the program (window/display_loss.h).
  watch_display_connection();
  scale_ = options.scale;
  if (scale_ <= 0) {
    SDL_Rect usable{0, 0, GRAPHIC_WIDTH, GRAPHIC_HEIGHT};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
      usable = SDL_Rect{0, 0, GRAPHIC_WIDTH, GRAPHIC_HEIGHT};
    scale_ = std::min((usable.w) / GRAPHIC_WIDTH, (usable.h - FRAME_ALLOWANCE) / GRAPHIC_HEIGHT);
  }
  scale_ = std::clamp(scale_, 1, MAX_SCALE);
  window_ = SDL_CreateWindow("tanlog", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             GRAPHIC_WIDTH * scale_, GRAPHIC_HEIGHT * scale_, SDL_WINDOW_SHOWN);
  if (!window_) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    stop_watching_display_connection();
    return false;
  }
  picture_ =
      SDL_CreateRGBSurfaceWithFormat(0, GRAPHIC_WIDTH, GRAPHIC_HEIGHT, 24, SDL_PIXELFORMAT_RGB24);
  if (!picture_) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    close();
    return false;
  }
  screenshot_path_ = options.screenshot_path;
  SDL_StartTextInput();
  record_ = PictureRecord{};
  events_.start();
  return true;
}

void WindowBackend::close() {
  if (picture_) SDL_FreeSurface(picture_);
  picture_ = nullptr;
  if (window_) {
    events_.stop();
    SDL_StopTextInput();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    stop_watching_display_connection();
  }
}

void WindowBackend::present() {
  if (!window_) return;
  if (!exposed_ && picture_unchanged(record_)) return;
  read_cell_looks(current_blink_phase() != 1, looks_);
  const Damage damage = find_damage(record_, looks_, dirty_);
  // Only the cells that look different are drawn again (the clock's, a moved bar).
  if (damage != Damage::NONE)
    compose_window_cells(looks_, damage == Damage::ALL ? std::vector<uint8_t>() : dirty_, rgb_);
  record_picture(record_, looks_);
  if (damage == Damage::NONE && !exposed_) return;
  if (exposed_ || damage == Damage::ALL)
    show_picture();
  else
    show_cells();
  exposed_ = false;
  if (damage != Damage::NONE && !screenshot_path_.empty()) write_screenshot();
}

void WindowBackend::show_area(const SDL_Rect& area, SDL_Surface* surface) {
  if (SDL_MUSTLOCK(picture_)) SDL_LockSurface(picture_);
  auto* dst = static_cast<uint8_t*>(picture_->pixels);
  for (int y = area.y; y < area.y + area.h; ++y) {
    const size_t from = (static_cast<size_t>(y) * GRAPHIC_WIDTH + static_cast<size_t>(area.x)) * 3;
    std::memcpy(dst + static_cast<size_t>(y) * static_cast<size_t>(picture_->pitch) +
                    static_cast<size_t>(area.x) * 3,
                rgb_.data() + from, static_cast<size_t>(area.w) * 3);
  }
  if (SDL_MUSTLOCK(picture_)) SDL_UnlockSurface(picture_);
  SDL_Rect from = area;
  SDL_Rect to{area.x * scale_, area.y * scale_, area.w * scale_, area.h * scale_};
  SDL_BlitScaled(picture_, &from, surface, &to);
}

void WindowBackend::show_picture() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  show_area(SDL_Rect{0, 0, GRAPHIC_WIDTH, GRAPHIC_HEIGHT}, surface);
  SDL_UpdateWindowSurface(window_);
}

void WindowBackend::show_cells() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  const int rows = static_cast<int>(dirty_.size()) / TEXT_COLUMNS;
  const int height = cell_height_for_rows(rows);
  std::vector<SDL_Rect> shown;
  for (int row = 0; row < rows && (row + 1) * height <= GRAPHIC_HEIGHT; ++row) {
    const uint8_t* marks = dirty_.data() + static_cast<size_t>(row) * TEXT_COLUMNS;
    int first = 0, last = TEXT_COLUMNS - 1;
    while (first < TEXT_COLUMNS && !marks[first]) ++first;
    if (first == TEXT_COLUMNS) continue;
    while (!marks[last]) --last;
    const SDL_Rect area{first * CELL_WIDTH, row * height, (last - first + 1) * CELL_WIDTH, height};
    show_area(area, surface);
    shown.push_back(SDL_Rect{area.x * scale_, area.y * scale_, area.w * scale_, area.h * scale_});
  }
  if (!shown.empty())
    SDL_UpdateWindowSurfaceRects(window_, shown.data(), static_cast<int>(shown.size()));
}

void WindowBackend::write_screenshot() {
  const int w = GRAPHIC_WIDTH * scale_, h = GRAPHIC_HEIGHT * scale_;
  std::vector<uint8_t> big;
  const std::vector<uint8_t>* out = &rgb_;
  if (scale_ > 1) {
    big.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    for (int y = 0; y < h; ++y) {
      const uint8_t* src = rgb_.data() + static_cast<size_t>(y / scale_) * GRAPHIC_WIDTH * 3;
      uint8_t* dst = big.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 3;
      for (int x = 0; x < w; ++x)
        std::memcpy(dst + static_cast<size_t>(x) * 3, src + static_cast<size_t>(x / scale_) * 3, 3);
    }
    out = &big;
  }
  std::string error;
  if (!write_png_file(screenshot_path_, w, h, *out, &error) && !screenshot_failed_) {
    screenshot_failed_ = true;  // said once; the window goes on
    std::fprintf(stderr, "tanlog: %s\n", error.c_str());
  }
}

bool WindowBackend::handle_window_event(const SDL_Event& e) {
  const bool close =
      e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE);
  if (close && !closing_) {
    // The window goes at once; the program ends as soon as its screens have unwound.
    closing_ = true;
    SDL_HideWindow(window_);
  }
  if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                    e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                    e.window.event == SDL_WINDOWEVENT_RESTORED))
    exposed_ = true;
  return close || e.type == SDL_WINDOWEVENT;
}

void WindowBackend::handle(const SDL_Event& e, std::vector<KeyEvent>& keys) {
  if (handle_window_event(e) || closing_) return;  // after a close no key counts
  switch (e.type) {
    case SDL_KEYDOWN: {
      KeyEvent k{};
      if (translate_window_key(e.key.keysym.sym, e.key.keysym.mod, &k)) keys.push_back(k);
      break;
    }
    case SDL_TEXTINPUT:
      // ALT with a key is no key of the screens.
      if (!(SDL_GetModState() & KMOD_ALT)) translate_window_text(e.text.text, keys);
      break;
    default: break;
  }
}

void WindowBackend::read_keys(int timeout_ms, std::vector<KeyEvent>& keys) {
  if (!window_) return;
  // Events that bring no key (the window's own) do not end the wait.
  const long long deadline = console_clock_ms() + timeout_ms;
  SDL_Event e;
  for (;;) {
    while (SDL_PollEvent(&e)) handle(e, keys);
    if (exposed_ && !closing_) present();
    const long long left = deadline - console_clock_ms();
    if (!keys.empty() || closing_ || left <= 0) break;
    if (events_.wait(&e, static_cast<int>(left))) handle(e, keys);
  }
}

void WindowBackend::discard_input() {
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
}

int WindowBackend::wait_for_child(pid_t pid) {
  if (!window_) return ScreenBackend::wait_for_child(pid);
  // A thread waits for the child and posts an event when it has ended, which wakes the
  // window's wait below; meanwhile the window answers its own events. The waiter alone
  // writes `status`, before it sets `ended`; this thread reads it once it has joined it.
  std::atomic<bool> ended{false};
  int status = -1;
  const Uint32 ended_type = child_ended_event();
  std::thread waiter = start_thread([&] {
    status = ScreenBackend::wait_for_child(pid);
    ended = true;
    SDL_Event done{};
    done.type = ended_type;
    SDL_PushEvent(&done);
  });
  while (!ended) {
    SDL_Event e;
    if (!events_.wait(&e, CHILD_WAIT_SLICE_MS)) continue;
    do {
      // Keys typed into the window while the command runs are dropped, as a terminal's
      // go to the command; a close is kept for when the command has ended.
      handle_window_event(e);
    } while (SDL_PollEvent(&e));
    if (exposed_ && !closing_) {
      show_picture();  // the last picture, as it was
      exposed_ = false;
    }
  }
  waiter.join();
  // The event may have been read already or may still wait: none stays behind.
  SDL_FlushEvent(ended_type);
  return status;
}

void WindowBackend::ring_bell() {
  // A window has no bell of its own: the terminal it was started from rings, if any.
  if (!isatty(STDERR_FILENO)) return;
  std::fputc('\a', stderr);
  std::fflush(stderr);
}

WindowSession::WindowSession() = default;

WindowSession::~WindowSession() { close(); }

bool WindowSession::open(const WindowOptions& options, std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  if (backend_) return true;
  auto backend = std::make_unique<WindowBackend>();
  if (!backend->open(options, error)) return false;
  backend_ = std::move(backend);
  install_screen_backend(backend_.get());
  return true;
}

void WindowSession::close() {
  if (!backend_) return;
  if (installed_screen_backend() == backend_.get()) install_screen_backend(nullptr);
  backend_->close();
  backend_.reset();
}

int WindowSession::scale() const { return backend_ ? backend_->scale() : 1; }
