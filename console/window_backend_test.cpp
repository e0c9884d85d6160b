#include "console/window_backend.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "console/keyboard.h"
#include "console/screen_backend.h"
#include "console/text_screen.h"
#include "tests/png_image.h"
#include "tests/sdl_events.h"
#include "tests/test_support.h"

namespace {

// The window under SDL's offscreen driver, with screenshots into a scratch directory.
class Window : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(session_.open(WindowOptions{.screenshot_path = shot(), .scale = 0}, &error)) << error;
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
  push_text("\xE6\x97\xA5\xE6\x9C\xAC" "a");  // 日本a
  EXPECT_EQ(wait_key(), 0x1D61);  // 日本 dropped
  set_text_input(true);
  push_text("\xE6\x97\xA5\xE6\x9C\xAC" "a");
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
  EXPECT_EQ(wait_key(), 0x1071);
  EXPECT_EQ(wait_key(), 0x001B);
  // And again, for a screen that the first two did not end.
  EXPECT_EQ(wait_key(), 0x1071);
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

TEST(WindowWithoutDisplay, GivesAnErrorLine) {
  ScopedEnv driver("SDL_VIDEODRIVER", "no-such-driver");
  WindowSession session;
  std::string error;
  EXPECT_FALSE(session.open(WindowOptions{}, &error));
  EXPECT_NE(error.find("cannot open a window"), std::string::npos) << error;
  EXPECT_FALSE(session.is_open());
}

}  // namespace
