#include "window/window_backend.h"

#include <SDL.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>

#include "console/keyboard.h"
#include "console/screen_backend.h"
#include "console/system_services.h"
#include "console/text_screen.h"
#include "tests/png_image.h"
#include "tests/sdl_events.h"
#include "tests/test_support.h"
#include "window/window_compose.h"

namespace {

// The window under SDL's offscreen driver, with screenshots into a scratch directory.
class Window : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(session_.open(WindowOptions{.screenshot_path = shot(), .scale = 0}, &error))
        << error;
  }
  void TearDown() override { session_.close(); }
  std::string shot() const { return dir_.file("screen.png"); }

  ScopedEnv driver_{"SDL_VIDEODRIVER", "offscreen"};
  ScratchDir dir_;
  WindowSession session_;
};

TEST_F(Window, AChangedScreenIsWrittenAsAPictureOnlyWhenShown) {
  clear_area(1, 1, 80, 25);
  fill_attributes(1, 1, 80, 1, 2, 4);  // a red bar on row 1
  show_cursor(0);
  struct stat st;
  EXPECT_NE(stat(shot().c_str(), &st), 0) << "written before the program waited";
  present_screen();
  PngImage png;
  ASSERT_TRUE(read_png_image(shot(), &png));
  const int s = session_.scale();
  EXPECT_EQ(png.width, 640 * s);
  EXPECT_EQ(png.height, 400 * s);
  EXPECT_EQ(png.at(0, 0), (PngImage::Rgb{255, 0, 0}));
  EXPECT_EQ(png.at(639 * s, 15 * s), (PngImage::Rgb{255, 0, 0}));
  EXPECT_EQ(png.at(0, 16 * s), (PngImage::Rgb{0, 0, 0}));

  // Nothing changed: nothing is written.
  std::remove(shot().c_str());
  present_screen();
  EXPECT_NE(stat(shot().c_str(), &st), 0);
  // A change is.
  put_string_at(1, 2, "x");
  present_screen();
  EXPECT_EQ(stat(shot().c_str(), &st), 0);
  // No temporary file stays beside it.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    EXPECT_EQ(entry.path().filename(), "screen.png");
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST_F(Window, KeysArriveWithTheKeyboardsCodesAndShiftState) {
  const struct {
    SDL_Keycode sym;
    uint16_t mod;
    const char* text;
    KeyCode code;
    ShiftState shift;
  } cases[] = {
      {SDLK_F1, KMOD_NONE, nullptr, 0x6200, 0},
      {SDLK_F10, KMOD_LSHIFT, nullptr, 0x8B00, SHIFT_KEY_BIT},
      {SDLK_ESCAPE, KMOD_NONE, nullptr, 0x001B, 0},
      {SDLK_RETURN, KMOD_NONE, nullptr, 0x1C0D, 0},
      {SDLK_TAB, KMOD_NONE, nullptr, 0x0F09, 0},
      {SDLK_PAGEDOWN, KMOD_NONE, nullptr, 0x3600, 0},
      {SDLK_PAGEUP, KMOD_NONE, nullptr, 0x3700, 0},
      {SDLK_DOWN, KMOD_NONE, nullptr, 0x3D00, 0},
      {SDLK_UP, KMOD_LSHIFT, nullptr, 0x3A00, SHIFT_KEY_BIT},
      {SDLK_HOME, KMOD_NONE, nullptr, 0x3E00, 0},
      {SDLK_END, KMOD_NONE, nullptr, 0x3F00, 0},
      {SDLK_F11, KMOD_NONE, nullptr, 0x3F00, 0},
      {SDLK_DELETE, KMOD_NONE, nullptr, 0x3900, 0},
      {SDLK_c, KMOD_LCTRL, nullptr, 0x2B03, CTRL_KEY_BIT},
      {0, 0, "q", 0x1071, 0},
      {0, 0, "Q", 0x1051, SHIFT_KEY_BIT},
      {0, 0, " ", 0x3420, 0},
      {0, 0, "@", 0x1A40, 0},
      {0, 0, "+", 0x262B, SHIFT_KEY_BIT},
  };
  for (const auto& c : cases) {
    if (c.text)
      push_text(c.text);
    else
      push_key(c.sym, c.mod);
    EXPECT_EQ(wait_key(), c.code) << (c.text ? c.text : SDL_GetKeyName(c.sym));
    EXPECT_EQ(read_shift_state(), c.shift) << (c.text ? c.text : SDL_GetKeyName(c.sym));
  }
  // A key that types text arrives once, as its text.
  push_key(SDLK_a);
  push_text("a");
  EXPECT_EQ(wait_key(), 0x1D61);
  EXPECT_EQ(poll_key(), 0);
}

// Text from the input method (Japanese, several characters in one event) reaches a
// prompt with its characters; the other screens never see it.
TEST_F(Window, InputMethodTextReachesOnlyAPrompt) {
  push_text(
      "\xE6\x97\xA5\xE6\x9C\xAC"
      "a");                       // 日本a
  EXPECT_EQ(wait_key(), 0x1D61);  // 日本 dropped
  set_text_input(true);
  push_text(
      "\xE6\x97\xA5\xE6\x9C\xAC"
      "a");
  EXPECT_EQ(wait_key(), KEY_TEXT);
  EXPECT_EQ(read_key_text(), U'\u65E5');
  EXPECT_EQ(wait_key(), KEY_TEXT);
  EXPECT_EQ(read_key_text(), U'\u672C');
  EXPECT_EQ(wait_key(), 0x1D61);
  EXPECT_EQ(read_key_text(), U'a');
  set_text_input(false);
}

TEST_F(Window, ClosingTheWindowAsksForQThenEsc) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  push_text("x");  // typed after the close: no key any more
  EXPECT_EQ(wait_key(), 0x1071);
  EXPECT_EQ(wait_key(), 0x001B);
  // And again, for a screen that the first two did not end.
  EXPECT_EQ(wait_key(), 0x1071);
  // A screen that flushes the keys before it reads one still gets the ESC.
  flush_key_buffer();
  EXPECT_EQ(wait_key(), 0x001B);
}

TEST_F(Window, ACommandRunsWithTheWindowShownAndItIsDrawnAgainAfter) {
  put_string_at(1, 1, "before the command");
  {
    ConsoleHandOver hand_over;
    // The window shows the screen as the command found it.
    PngImage png;
    ASSERT_TRUE(read_png_image(shot(), &png));
    std::remove(shot().c_str());
  }
  // Taken back: drawn afresh (the picture is the same, so it is not written again).
  struct stat st;
  EXPECT_NE(stat(shot().c_str(), &st), 0);
  put_string_at(1, 2, "after");
  present_screen();
  EXPECT_EQ(stat(shot().c_str(), &st), 0);
}

// A wait for a key sleeps until an event comes (none arrives by looking every
// millisecond), and a key pushed meanwhile ends it at once, not when the wait is up.
TEST_F(Window, AKeyEndsAWaitAsItComes) {
  std::thread user([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    push_text("q");
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(key_waiting(20000));
  const auto took = std::chrono::steady_clock::now() - start;
  user.join();
  EXPECT_LT(took, std::chrono::seconds(10)) << "the wait ran out before the key ended it";
  EXPECT_EQ(wait_key(), 0x1071);
}

// The window of this test's session, found by its title.
SDL_Window* the_window() {
  for (Uint32 id = 1; id < 1000; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id);
        w && std::string(SDL_GetWindowTitle(w)) == "tanlog")
      return w;
  return nullptr;
}

TEST_F(Window, WhileACommandRunsItRedrawsDropsKeysAndKeepsACloseForAfter) {
  clear_area(1, 1, 80, 25);
  fill_attributes(1, 1, 80, 1, 2, 4);  // a red bar on row 1
  present_screen();
  SDL_Window* window = the_window();
  ASSERT_NE(window, nullptr);
  Uint32 redrawn = 0;
  std::thread user([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Uncovered: the window is black until the program draws it again.
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    SDL_FillRect(surface, nullptr, 0);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&e);
    push_text("x");
    push_key(SDLK_F1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    redrawn = static_cast<const Uint32*>(surface->pixels)[0];
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
  });
  const auto start = std::chrono::steady_clock::now();
  int status;
  {
    ConsoleHandOver hand_over;
    status = run_command("sleep 1.5");
  }
  const auto took = std::chrono::steady_clock::now() - start;
  user.join();
  EXPECT_EQ(status, 0);
  EXPECT_GE(took, std::chrono::milliseconds(1400)) << "the command was cut short";
  EXPECT_LT(took, std::chrono::seconds(10));
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  Uint8 r, g, b;
  SDL_GetRGB(redrawn, surface->format, &r, &g, &b);
  EXPECT_EQ((PngImage::Rgb{r, g, b}), (PngImage::Rgb{255, 0, 0}))
      << "not redrawn while the command ran";
  // The keys typed into the window meanwhile are gone; the close asks the program to end.
  EXPECT_EQ(wait_key(), 0x1071);
  EXPECT_EQ(wait_key(), 0x001B);
}

// The window and its screenshot, both drawn cell by cell, are the picture composed
// whole, pixel for pixel at the window's scale.
TEST(WindowDrawnByCells, ShowsAndWritesThePictureComposedWhole) {
  ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  ScratchDir dir;
  WindowSession session;
  std::string error;
  ASSERT_TRUE(
      session.open(WindowOptions{.screenshot_path = dir.file("shot.png"), .scale = 2}, &error))
      << error;
  SDL_Window* window = the_window();
  ASSERT_NE(window, nullptr);
  const std::function<void()> changes[] = {
      [] { put_string_at(1, 1, "the first screen"); },
      [] { put_string_at(42, 2, "12:34:56"); },
      [] { fill_attributes(2, 6, 79, 6, 7, 4); },
      [] {
        fill_attributes(2, 6, 79, 6, 7, 0);
        fill_attributes(2, 7, 79, 7, 2, 4);
      },
      [] {
        move_cursor(5, 10);
        show_cursor(1);
      },
      [] { put_string_at(20, 9, "\x82\xA0y"); },
  };
  std::vector<uint8_t> whole;
  int step = 0;
  for (const auto& change : changes) {
    change();
    present_screen();
    compose_window_picture(true, whole);
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    ASSERT_NE(surface, nullptr);
    PngImage png;
    ASSERT_TRUE(read_png_image(dir.file("shot.png"), &png));
    int wrong_window = 0, wrong_shot = 0;
    for (int y = 0; y < 800; ++y)
      for (int x = 0; x < 1280; ++x) {
        const uint8_t* px =
            whole.data() + (static_cast<size_t>(y / 2) * 640 + static_cast<size_t>(x / 2)) * 3;
        const PngImage::Rgb want{px[0], px[1], px[2]};
        Uint32 value = 0;
        std::memcpy(&value,
                    static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch +
                        x * surface->format->BytesPerPixel,
                    surface->format->BytesPerPixel);
        Uint8 r, g, b;
        SDL_GetRGB(value, surface->format, &r, &g, &b);
        wrong_window += !(PngImage::Rgb{r, g, b} == want);
        wrong_shot += !(png.at(x, y) == want);
      }
    EXPECT_EQ(wrong_window, 0) << "change " << step;
    EXPECT_EQ(wrong_shot, 0) << "change " << step;
    ++step;
  }
}

TEST(WindowWithoutDisplay, GivesAnErrorLine) {
  ScopedEnv driver("SDL_VIDEODRIVER", "no-such-driver");
  WindowSession session;
  std::string error;
  EXPECT_FALSE(session.open(WindowOptions{}, &error));
  EXPECT_NE(error.find("cannot open a window"), std::string::npos) << error;
  EXPECT_FALSE(session.is_open());
}

}  // namespace
