#include "console/window_backend.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/graphic_layer.h"
#include "console/png_file.h"
#include "console/screen_backend.h"
#include "console/unifont.h"
#include "console/window_compose.h"
#include "console/window_keys.h"

namespace {

// A poll this soon after the last look at the input answers from what was read then.
constexpr int POLL_INTERVAL_MS = 2;
// Room left for the window's frame and title when the scale is chosen.
constexpr int FRAME_ALLOWANCE = 64;
constexpr int MAX_SCALE = 8;

constexpr KeyEvent CLOSE_KEYS[] = {{0x1071, 0}, {key_codes::ESC, 0}};  // Q, then ESC

// What the picture is made of; a picture is made again only when this changes.
struct ShownState {
  std::vector<TextCell> cells;
  int cursor = -1;
  int shown_rows = 0;
  const void* view = nullptr;
  uint64_t view_version = 0;
  bool view_shown = false;
  int blink = -1;  // -1: no cell blinks
};

bool same_state(const ShownState& a, const ShownState& b) {
  if (a.cursor != b.cursor || a.shown_rows != b.shown_rows || a.view != b.view ||
      a.view_version != b.view_version || a.view_shown != b.view_shown || a.blink != b.blink ||
      a.cells.size() != b.cells.size())
    return false;
  for (size_t i = 0; i < a.cells.size(); ++i)
    if (a.cells[i].code != b.cells[i].code || a.cells[i].attr != b.cells[i].attr) return false;
  return true;
}

ShownState current_state() {
  ShownState s;
  const int n = shown_text_rows() * TEXT_COLUMNS;
  s.cells.assign(text_cells(), text_cells() + n);
  s.cursor = text_cursor_shown() ? text_cursor_cell() : -1;
  s.shown_rows = shown_text_rows();
  const GraphicLayerView* v = graphic_layer_view();
  s.view = v;
  if (v) {
    s.view_version = v->version;
    s.view_shown = v->shown;
  }
  if (grid_has_blinking_cells()) s.blink = (console_clock_ms() / BLINK_PHASE_MS) % 2 == 0 ? 1 : 0;
  return s;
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
  // Text input stays on for the window's whole life (the letters arrive as text); a
  // prompt shows the input method's candidates at the message row.
  void set_text_input(bool on) override {
    if (!window_ || !on) return;
    SDL_Rect r{0, (rows() - 2) * CELL_HEIGHT * scale_, GRAPHIC_WIDTH * scale_, CELL_HEIGHT * scale_};
    SDL_SetTextInputRect(&r);
  }

 private:
  void handle(const SDL_Event& e, std::vector<KeyEvent>& keys);
  void show_picture();
  void write_screenshot();

  SDL_Window* window_ = nullptr;
  SDL_Surface* picture_ = nullptr;  // 640 x 400, the composed picture
  int scale_ = 1;
  std::string screenshot_path_;
  bool screenshot_failed_ = false;
  bool closing_ = false;
  bool exposed_ = false;  // the window asks to be drawn again
  bool valid_ = false;    // shown_ is what the window shows
  ShownState shown_;
  std::vector<uint8_t> rgb_;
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
  scale_ = options.scale;
  if (scale_ <= 0) {
    SDL_Rect usable{0, 0, GRAPHIC_WIDTH, GRAPHIC_HEIGHT};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, GRAPHIC_WIDTH, GRAPHIC_HEIGHT};
    scale_ = std::min((usable.w) / GRAPHIC_WIDTH, (usable.h - FRAME_ALLOWANCE) / GRAPHIC_HEIGHT);
  }
  scale_ = std::clamp(scale_, 1, MAX_SCALE);
  window_ = SDL_CreateWindow("tanlog", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             GRAPHIC_WIDTH * scale_, GRAPHIC_HEIGHT * scale_, SDL_WINDOW_SHOWN);
  if (!window_) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  picture_ = SDL_CreateRGBSurfaceWithFormat(0, GRAPHIC_WIDTH, GRAPHIC_HEIGHT, 24, SDL_PIXELFORMAT_RGB24);
  if (!picture_) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    close();
    return false;
  }
  screenshot_path_ = options.screenshot_path;
  SDL_StartTextInput();
  valid_ = false;
  return true;
}

void WindowBackend::close() {
  if (picture_) SDL_FreeSurface(picture_);
  picture_ = nullptr;
  if (window_) {
    SDL_StopTextInput();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
  }
}

void WindowBackend::present() {
  if (!window_) return;
  ShownState now = current_state();
  const bool changed = !valid_ || !same_state(now, shown_);
  if (!changed && !exposed_) return;
  if (changed) {
    compose_window_picture(now.blink != 0, rgb_);
    shown_ = std::move(now);
    valid_ = true;
  }
  show_picture();
  exposed_ = false;
  if (changed && !screenshot_path_.empty()) write_screenshot();
}

void WindowBackend::show_picture() {
  if (SDL_MUSTLOCK(picture_)) SDL_LockSurface(picture_);
  auto* dst = static_cast<uint8_t*>(picture_->pixels);
  for (int y = 0; y < GRAPHIC_HEIGHT; ++y)
    std::memcpy(dst + static_cast<size_t>(y) * static_cast<size_t>(picture_->pitch),
                rgb_.data() + static_cast<size_t>(y) * GRAPHIC_WIDTH * 3, GRAPHIC_WIDTH * 3);
  if (SDL_MUSTLOCK(picture_)) SDL_UnlockSurface(picture_);
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  SDL_Rect to{0, 0, GRAPHIC_WIDTH * scale_, GRAPHIC_HEIGHT * scale_};
  SDL_BlitScaled(picture_, nullptr, surface, &to);
  SDL_UpdateWindowSurface(window_);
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

void WindowBackend::handle(const SDL_Event& e, std::vector<KeyEvent>& keys) {
  switch (e.type) {
    case SDL_QUIT:
      closing_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) closing_ = true;
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_RESTORED)
        exposed_ = true;
      break;
    case SDL_KEYDOWN: {
      KeyEvent k{};
      if (translate_window_key(e.key.keysym.sym, e.key.keysym.mod, &k)) keys.push_back(k);
      break;
    }
    case SDL_TEXTINPUT:
      // ALT with a key is no key of the screens.
      if (!(SDL_GetModState() & KMOD_ALT)) translate_window_text(e.text.text, keys);
      break;
    default:
      break;
  }
}

void WindowBackend::read_keys(int timeout_ms, std::vector<KeyEvent>& keys) {
  if (!window_) return;
  SDL_Event e;
  if (!closing_ && timeout_ms > 0 && SDL_WaitEventTimeout(&e, timeout_ms)) handle(e, keys);
  while (SDL_PollEvent(&e)) handle(e, keys);
  if (exposed_) present();
  if (closing_) {
    SDL_HideWindow(window_);
    keys.insert(keys.end(), std::begin(CLOSE_KEYS), std::end(CLOSE_KEYS));
  }
}

void WindowBackend::discard_input() {
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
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
