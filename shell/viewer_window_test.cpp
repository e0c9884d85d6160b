// The viewer in its window under SDL's offscreen driver: the screens are driven with the
// window's own key events while the pictures it writes with --screenshot are read back,
// as a user sees them, and checked at the frame corners, the bevel edges, the body fill
// and the logo's shadow.
#include <SDL.h>

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "graphics/drawing.h"
#include "shell/viewer.h"
#include "shell/window_loader.h"
#include "tests/png_image.h"
#include "tests/sdl_events.h"
#include "tests/test_support.h"
#include "text/sjis.h"

namespace {

using Rgb = PngImage::Rgb;

// The palette of the test's VQ.DEF, each entry its own colour.
constexpr Rgb BACKGROUND{0, 0, 136};  // entry 0: 0, 0, 8
constexpr Rgb DARK{34, 34, 34};       // entry 1: 2, 2, 2
constexpr Rgb LIGHT{170, 170, 170};   // entry 2: A, A, A
constexpr Rgb LOGO{0, 238, 238};      // entry 3: 0, E, E
constexpr Rgb BODY{102, 102, 102};    // entry 4: 6, 6, 6
constexpr Rgb BLACK{0, 0, 0};

constexpr const char* VQ_DEF =
    "BACK_COLOR_R\t0\r\nBACK_COLOR_G\t0\r\nBACK_COLOR_B\t8\r\n"
    "BLINE_COLOR_R\t2\r\nBLINE_COLOR_G\t2\r\nBLINE_COLOR_B\t2\r\n"
    "WLINE_COLOR_R\tA\r\nWLINE_COLOR_G\tA\r\nWLINE_COLOR_B\tA\r\n"
    "LOGO_COLOR_R\t0\r\nLOGO_COLOR_G\tE\r\nLOGO_COLOR_B\tE\r\n"
    "FILE_WIN_COL_R\t6\r\nFILE_WIN_COL_G\t6\r\nFILE_WIN_COL_B\t6\r\n";

// A picture at the screen's own scale: pixel (x, y) of the 640 x 400 screen.
struct Screen {
  PngImage png;
  int scale = 1;
  Rgb at(int x, int y) const { return png.at(x * scale, y * scale); }
};

class ViewerInWindow : public testing::Test {
 protected:
  void SetUp() override {
    write_bytes(dir_.file("VQ.DEF"), VQ_DEF);
    write_bytes(dir_.file("log.kzd"), read_bytes(sample("sample.kzd")));
  }
  std::string shot() const { return dir_.file("screen.png"); }

  // Waits (generously: other builds share the machine) until the latest picture meets
  // `ready`; the picture is left in *out.
  bool wait_for(const std::function<bool(const Screen&)>& ready, Screen* out) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      Screen s;
      if (read_png_image(shot(), &s.png) && s.png.width >= 640) {
        s.scale = s.png.width / 640;
        if (ready(s)) {
          *out = s;
          return true;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  ScratchDir dir_;
  ScopedEnv driver_{"SDL_VIDEODRIVER", "offscreen"};
  ScopedEnv speech_{"TANLOG_SPEECH", "none"};
  ScopedEnv history_{"TNL_HIST", nullptr};
  ScopedEnv vq_hist_{"VQ_HIST", nullptr};
  ScopedEnv kz_{"KZ", nullptr};
  ScopedEnv vqdef_{"VQDEF", dir_.file("VQ.DEF").c_str()};
};

// A raised frame is light with dark right and bottom edges; a sunken one the other way.
void expect_bevel(const Screen& s, int x1, int y1, int x2, int y2, bool raised, const char* what) {
  const Rgb light = raised ? LIGHT : DARK, dark = raised ? DARK : LIGHT;
  EXPECT_EQ(s.at(x1, y1), light) << what << " top left";
  EXPECT_EQ(s.at((x1 + x2) / 2, y1), light) << what << " top edge";
  EXPECT_EQ(s.at(x1, (y1 + y2) / 2), light) << what << " left edge";
  EXPECT_EQ(s.at(x2, y1), dark) << what << " top right";
  EXPECT_EQ(s.at(x2, (y1 + y2) / 2), dark) << what << " right edge";
  EXPECT_EQ(s.at(x1, y2), dark) << what << " bottom left";
  EXPECT_EQ(s.at((x1 + x2) / 2, y2), dark) << what << " bottom edge";
  EXPECT_EQ(s.at(x2, y2), dark) << what << " bottom right";
}

TEST_F(ViewerInWindow, TitleListReadingScreenAndHelpWithTheirFrames) {
  Screen title_list, reading, help, help_closed, ended;
  bool seen[5] = {};
  std::thread user([&] {
    // The title list: the progress box of the scan has been painted over.
    seen[0] =
        wait_for([](const Screen& s) { return s.at(252, 152) == BODY && s.at(6, 58) == LIGHT; },
                 &title_list);
    push_key(SDLK_RETURN);
    seen[1] = wait_for([](const Screen& s) { return s.at(0, 51) == DARK; }, &reading);
    push_key(SDLK_END);  // HELP
    seen[2] = wait_for([](const Screen& s) { return s.at(150, 158) == LIGHT; }, &help);
    push_key(SDLK_ESCAPE);
    seen[3] = wait_for([](const Screen& s) { return s.at(150, 158) == BODY; }, &help_closed);
    push_text("q");
    seen[4] = wait_for(
        [](const Screen& s) { return s.at(3, 200) == BLACK && s.at(0, 51) == BLACK; }, &ended);
    // Whatever happened, the viewer is asked to end.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });

  ModuleWindow window;
  std::string error;
  ViewerResult result;
  if (window.open(WindowOptions{.screenshot_path = shot(), .scale = 0}, &error)) {
    result = run_viewer_session({dir_.file("log.kzd")});
    window.close();
  }
  user.join();
  ASSERT_EQ(error, "");
  EXPECT_EQ(result.error, 0);
  ASSERT_TRUE(seen[0]) << "no title list";

  // The title list: title bevels, the body panel, its fill, the panel's key frames.
  expect_bevel(title_list, 7, 1, 25, 17, true, "title left");
  expect_bevel(title_list, 30, 1, 609, 17, true, "title");
  expect_bevel(title_list, 614, 1, 632, 17, true, "title right");
  expect_bevel(title_list, 7, 31, 632, 49, true, "header");
  expect_bevel(title_list, 6, 58, 635, 382, true, "body, outer");
  expect_bevel(title_list, 9, 61, 632, 379, false, "body, inner");
  expect_bevel(title_list, 39, 385, 89, 398, true, "f1 field");
  expect_bevel(title_list, 559, 385, 609, 398, true, "f10 field");
  EXPECT_EQ(title_list.at(620, 370), BODY) << "body fill under a blank cell";
  EXPECT_EQ(title_list.at(3, 200), BACKGROUND) << "background beside the body";

  // The logo: letters in colour 3, over their bold shadow in colour 1 three pixels right
  // and one down.
  const std::string logo = utf8_to_sjis("Ｔａｎｌｏｇ");
  KanjiGlyph glyphs[6];
  for (size_t g = 0; g < 6; ++g)
    glyphs[g] = fetch_kanji_glyph(static_cast<unsigned char>(logo[2 * g]),
                                  static_cast<unsigned char>(logo[2 * g + 1]));
  // Whether the bold logo drawn at (x0, y0) has a pixel at (x, y).
  const auto logo_pixel = [&](int x0, int y0, int x, int y) {
    const int g = (x - x0) / 16, k = (x - x0) % 16, r = y - y0;
    if (x < x0 || g >= 6 || r < 0 || r >= 16) return false;
    return (bold_row(glyphs[g][static_cast<size_t>(r)]) & (0x8000u >> k)) != 0;
  };
  int letters = 0, shadows = 0;
  for (int y = 1; y < 19; ++y)
    for (int x = 81; x < 81 + 96 + 3; ++x) {
      if (logo_pixel(81, 1, x, y)) {
        EXPECT_EQ(title_list.at(x, y), LOGO) << "letter " << x << "," << y;
        ++letters;
      } else if (logo_pixel(84, 2, x, y)) {
        EXPECT_EQ(title_list.at(x, y), DARK) << "shadow " << x << "," << y;
        ++shadows;
      }
    }
  EXPECT_GT(letters, 100);
  EXPECT_GT(shadows, 50);

  // The reading screen: one sunken panel over the whole width, filled.
  ASSERT_TRUE(seen[1]) << "no reading screen";
  // The fill covers the panel's side edges; its top and bottom edges stay.
  EXPECT_EQ(reading.at(0, 51), DARK);
  EXPECT_EQ(reading.at(320, 51), DARK);
  EXPECT_EQ(reading.at(639, 51), LIGHT);
  EXPECT_EQ(reading.at(0, 382), LIGHT);
  EXPECT_EQ(reading.at(320, 382), LIGHT);
  EXPECT_EQ(reading.at(639, 382), LIGHT);
  EXPECT_EQ(reading.at(0, 200), BODY);
  EXPECT_EQ(reading.at(5, 370), BODY);
  expect_bevel(reading, 7, 1, 25, 17, true, "title left, still there");

  // The help window: two raised panes filled with colour 0, text over them.
  ASSERT_TRUE(seen[2]) << "no help window";
  expect_bevel(help, 150, 158, 616, 177, true, "help title pane");
  expect_bevel(help, 150, 181, 616, 365, true, "help pane");
  EXPECT_EQ(help.at(152, 161), BACKGROUND);
  EXPECT_EQ(help.at(612, 360), BACKGROUND);

  // Closed: the panes painted with the body colour again.
  ASSERT_TRUE(seen[3]) << "the help window did not close";
  EXPECT_EQ(help_closed.at(616, 365), BODY);
  EXPECT_EQ(help_closed.at(152, 161), BODY);

  // Q ended the viewer: an empty graphic screen in the system's colours.
  ASSERT_TRUE(seen[4]) << "the viewer did not end on Q";
  EXPECT_EQ(ended.at(320, 200), BLACK);
}

TEST_F(ViewerInWindow, TextOnlyOptionOrSettingGivesTheTextFramesInTheWindow) {
  const struct {
    const char* name;
    std::vector<std::string> extra_args;
    std::string vq_def;
  } cases[] = {
      {"/g", {"/g"}, VQ_DEF},
      {"G-", {}, std::string("G-\r\n") + VQ_DEF},
  };
  for (const auto& c : cases) {
    write_bytes(dir_.file("VQ.DEF"), c.vq_def);
    std::remove(shot().c_str());
    Screen s;
    bool seen = false;
    std::thread user([&] {
      // The text-mode frame: the line along row 2 in the line colour (green).
      seen = wait_for([](const Screen& p) { return p.at(8, 16 + 7) == Rgb{0, 255, 0}; }, &s);
      push_text("q");
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    });
    ModuleWindow window;
    std::string error;
    if (window.open(WindowOptions{.screenshot_path = shot(), .scale = 0}, &error)) {
      std::vector<std::string> args = c.extra_args;
      args.push_back(dir_.file("log.kzd"));
      run_viewer_session(args);
      window.close();
    }
    user.join();
    ASSERT_EQ(error, "") << c.name;
    ASSERT_TRUE(seen) << c.name;
    EXPECT_EQ(s.at(6, 58), BLACK) << c.name;     // no bevel
    EXPECT_EQ(s.at(620, 370), BLACK) << c.name;  // no body fill
  }
}

}  // namespace
