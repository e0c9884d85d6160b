// Closing the viewer's window ends the viewer from every screen, promptly: under SDL's
// offscreen driver (the viewer in a forked process, its window's events pushed as the
// window would get them) and under X11 (the real program on an Xvfb display of the test's
// own, keys and the close request sent as a window manager sends them). So does losing
// the display (its X server killed), with status 1 and no temporary file left behind.
// And --window without a display is an error line and status 1, not a window nobody sees.
#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "shell/viewer.h"
#include "shell/window_loader.h"
#include "tests/png_image.h"
#include "tests/sdl_events.h"
#include "tests/test_support.h"
#include "tests/x_display.h"

namespace {

using Rgb = PngImage::Rgb;
using Clock = std::chrono::steady_clock;

// The palette of the test's VQ.DEF: entries 1, 2 and 4 each a colour of their own.
constexpr const char* VQ_DEF =
    "BLINE_COLOR_R\t2\r\nBLINE_COLOR_G\t2\r\nBLINE_COLOR_B\t2\r\n"
    "WLINE_COLOR_R\tA\r\nWLINE_COLOR_G\tA\r\nWLINE_COLOR_B\tA\r\n"
    "FILE_WIN_COL_R\t6\r\nFILE_WIN_COL_G\t6\r\nFILE_WIN_COL_B\t6\r\n";
constexpr Rgb DARK{34, 34, 34};
constexpr Rgb LIGHT{170, 170, 170};
constexpr Rgb BODY{102, 102, 102};

// How long the viewer may take to end once its window is closed. It takes milliseconds;
// the margin is for a machine busy with other builds.
constexpr auto END_WITHIN = std::chrono::seconds(5);
// How long the program may take to end once its display is gone. It takes milliseconds; a
// program that outlives its display stays for good.
constexpr auto LOST_DISPLAY_END_WITHIN = std::chrono::seconds(2);
// The line the program ends with then, and the one Xlib's own handler would print.
constexpr const char* DISPLAY_GONE = "tanlog: the window's display has gone away";
constexpr const char* XLIB_LINE = "X connection to";
constexpr auto SCREEN_WITHIN = std::chrono::seconds(60);

// Pixel (x, y) of the 640 x 400 screen in a screenshot of any scale.
Rgb pixel(const PngImage& png, int x, int y) {
  const int scale = png.width / 640;
  return png.at(x * scale, y * scale);
}

using ScreenTest = std::function<bool(const PngImage&)>;

bool title_list_shown(const PngImage& p) {
  return pixel(p, 252, 152) == BODY && pixel(p, 6, 58) == LIGHT;
}
bool reading_shown(const PngImage& p) { return pixel(p, 0, 51) == DARK; }
bool help_shown(const PngImage& p) { return pixel(p, 150, 158) == LIGHT; }
// The file selection window: the list's box, the first entry highlighted (white above
// its letters).
bool file_selection_shown(const PngImage& p) {
  return pixel(p, 6, 58) == LIGHT && pixel(p, 23, 64) == Rgb{255, 255, 255};
}

enum class UserKey { RETURN, HELP };

// A screen to close the window from: the keys that lead there from the first screen,
// each with the picture it leads to, and the viewer's exit status after the close.
struct CloseCase {
  const char* screen;
  bool from_directory;  // the viewer starts in the file selection window
  std::vector<std::pair<UserKey, ScreenTest>> steps;
  int status;  // as after ESC there: the file selection ends with "no file name"
};

const std::vector<CloseCase>& close_cases() {
  static const std::vector<CloseCase> cases = {
      {"title list", false, {}, 0},
      {"reading screen", false, {{UserKey::RETURN, reading_shown}}, 0},
      {"help over the title list", false, {{UserKey::HELP, help_shown}}, 0},
      {"help over the reading screen",
       false,
       {{UserKey::RETURN, reading_shown}, {UserKey::HELP, help_shown}},
       0},
      {"file selection", true, {}, 1},
      {"help over the file selection", true, {{UserKey::HELP, help_shown}}, 1},
  };
  return cases;
}

// What the user does to the window, one way for each driver.
struct User {
  std::function<void(UserKey)> press;
  std::function<void()> close;
};

// Starts the program of argv[0] with `env` added to the environment, its output to
// /dev/null (the error line the file selection ends with is no concern here), its
// standard input from `input` when that is a descriptor, its standard error to the file
// `errors` when one is named.
pid_t start_program(std::vector<std::string> argv, const std::vector<std::string>& env,
                    int input = -1, const std::string& errors = "") {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  if (input >= 0) dup2(input, STDIN_FILENO);
  if (!errors.empty())
    dup2(open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
  for (const std::string& e : env) putenv(strdup(e.c_str()));
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(127);
}

class ClosingTheWindow : public testing::Test {
 protected:
  void SetUp() override {
    write_bytes(dir_.file("VQ.DEF"), VQ_DEF);
    mkdir(dir_.file("logs").c_str(), 0755);
    write_bytes(dir_.file("logs/log.kzd"), read_bytes(sample("sample.kzd")));
  }
  std::string shot() const { return dir_.file("screen.png"); }
  std::string closed_mark() const { return dir_.file("closed"); }
  std::vector<std::string> viewer_args(const CloseCase& c) const {
    return {c.from_directory ? dir_.file("logs/") : dir_.file("logs/log.kzd")};
  }
  std::vector<std::string> environment() const {
    return {"VQDEF=" + dir_.file("VQ.DEF"), "TANLOG_SPEECH=none", "KZ=", "TNL_HIST=", "VQ_HIST="};
  }

  // Waits until the latest picture passes `test`; a file selection is given time to
  // settle, as it drops the keys typed while it draws.
  bool wait_for_screen(const ScreenTest& test) const {
    const auto deadline = Clock::now() + SCREEN_WITHIN;
    while (Clock::now() < deadline) {
      PngImage png;
      if (read_png_image(shot(), &png) && png.width >= 640 && test(png)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Leads the viewer to the case's screen and closes the window there; the close is
  // marked in a file. False when a screen was not reached.
  bool drive(const CloseCase& c, const User& user) const {
    bool reached = wait_for_screen(c.from_directory ? file_selection_shown : title_list_shown);
    for (const auto& [key, shown] : c.steps) {
      if (!reached) break;
      user.press(key);
      reached = wait_for_screen(shown);
    }
    user.close();
    write_bytes(closed_mark(), "");
    return reached;
  }

  // Waits for `pid` to end, at most `within` after the close was marked; kills it
  // otherwise. Its exit status, or -1 when it had to be killed.
  int wait_for_end(pid_t pid, Clock::duration within = END_WITHIN) const {
    auto deadline = Clock::now() + SCREEN_WITHIN * 4;
    bool closed = false;
    for (;;) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid)
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      if (!closed && access(closed_mark().c_str(), F_OK) == 0) {
        closed = true;
        deadline = Clock::now() + within;
      }
      if (Clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // The environment of the real program on `display`.
  std::vector<std::string> x11_environment(const XDisplay& display) const {
    std::vector<std::string> env = environment();
    env.push_back("DISPLAY=" + display.name());
    env.push_back("SDL_VIDEODRIVER=x11");
    return env;
  }

  std::string reply_file() const { return dir_.file("logs/tanlog.tmp"); }

  // Starts the program on a log with a reply command, which marks its start and waits
  // until release_reply_command(), and has the command run from the reading screen. True
  // with the program's pid and window once the command runs; false (the program killed)
  // when it did not get there.
  bool start_reply_command(const XDisplay& display, const std::string& errors, pid_t* pid,
                           unsigned long* window) const {
    write_bytes(dir_.file("logs/abcnet.log"), read_bytes(sample("abcnet.log")));
    const std::string command = dir_.file("reply.sh");
    write_bytes(command, "#!/bin/sh\n: > " + dir_.file("started") + "\nwhile [ ! -e " +
                             dir_.file("release") + " ]; do sleep 0.05; done\n");
    chmod(command.c_str(), 0755);
    write_bytes(dir_.file("VQ.DEF"),
                std::string(VQ_DEF) + "TNL_VDM_STOP\t1\r\nTNL_RES2\t" + command + "\r\n");
    for (const char* mark : {"screen.png", "closed", "started", "release"})
      std::remove(dir_.file(mark).c_str());
    std::vector<std::string> env = x11_environment(display);
    env.push_back("VQ_CLIP=" + dir_.file("logs/"));
    *pid = start_program({TANLOG_BIN, "--screenshot", shot(), dir_.file("logs/abcnet.log")}, env,
                         -1, errors);
    if (*pid <= 0) return false;
    *window = display.find_window("tanlog", 60000);
    bool started = *window != 0 && wait_for_screen(title_list_shown);
    if (started) {
      display.press_key(*window, "Return");
      started = wait_for_screen(reading_shown);
    }
    if (started) {
      display.press_key(*window, "r");
      const auto deadline = Clock::now() + SCREEN_WITHIN;
      while (access(dir_.file("started").c_str(), F_OK) != 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      started = access(dir_.file("started").c_str(), F_OK) == 0;
    }
    if (!started) {
      kill(*pid, SIGKILL);
      waitpid(*pid, nullptr, 0);
    }
    return started;
  }
  void release_reply_command() const { write_bytes(dir_.file("release"), ""); }

  ScratchDir dir_;
};

// The read end of a pipe that holds `bytes` and is closed after them, as a log piped in.
int piped(const std::string& bytes) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  // A small log fits in the pipe whole.
  const bool written =
      write(fds[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(fds[1]);
  if (written) return fds[0];
  close(fds[0]);
  return -1;
}

// The names of the entries of `dir`.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  return names;
}

SDL_Keycode sdl_key(UserKey key) { return key == UserKey::RETURN ? SDLK_RETURN : SDLK_END; }
const char* x_keysym(UserKey key) { return key == UserKey::RETURN ? "Return" : "End"; }

// Exit statuses of the forked viewer besides its own.
constexpr int STATUS_NO_WINDOW = 90;
constexpr int STATUS_SCREEN_NOT_REACHED = 91;

TEST_F(ClosingTheWindow, EndsTheViewerFromEveryScreenUnderTheOffscreenDriver) {
  for (const CloseCase& c : close_cases()) {
    std::remove(shot().c_str());
    std::remove(closed_mark().c_str());
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
      for (const std::string& e : environment()) putenv(strdup(e.c_str()));
      ModuleWindow window;
      std::string error;
      if (!window.open(WindowOptions{.screenshot_path = shot(), .scale = 1}, &error))
        _exit(STATUS_NO_WINDOW);
      bool reached = false;
      const User user{[](UserKey k) { push_key(sdl_key(k)); },
                      [] {
                        SDL_Event e{};
                        e.type = SDL_WINDOWEVENT;
                        e.window.event = SDL_WINDOWEVENT_CLOSE;
                        SDL_PushEvent(&e);
                      }};
      std::thread driver([&] { reached = drive(c, user); });
      const ViewerResult result = run_viewer_session(viewer_args(c));
      window.close();
      driver.join();
      _exit(!reached ? STATUS_SCREEN_NOT_REACHED : result.error == 0 ? 0 : 1);
    }
    EXPECT_EQ(wait_for_end(pid), c.status) << c.screen << " (-1: still running after the close)";
  }
}

TEST_F(ClosingTheWindow, EndsTheProgramFromEveryScreenUnderX11) {
  if (!XDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
  XDisplay display;
  ASSERT_TRUE(display.started());
  for (const CloseCase& c : close_cases()) {
    std::remove(shot().c_str());
    std::remove(closed_mark().c_str());
    std::vector<std::string> env = environment();
    env.push_back("DISPLAY=" + display.name());
    env.push_back("SDL_VIDEODRIVER=x11");
    std::vector<std::string> argv = {TANLOG_BIN, "--screenshot", shot()};
    for (const std::string& a : viewer_args(c)) argv.push_back(a);
    const pid_t pid = start_program(argv, env);
    ASSERT_GT(pid, 0);
    const unsigned long window = display.find_window("tanlog", 60000);
    EXPECT_NE(window, 0u) << c.screen;
    const User user{[&](UserKey k) { display.press_key(window, x_keysym(k)); },
                    [&] { display.close_window(window); }};
    EXPECT_TRUE(drive(c, user)) << c.screen;
    EXPECT_EQ(wait_for_end(pid), c.status) << c.screen << " (-1: still running after the close)";
  }
}

// A reply command runs from the window's reading screen: while it runs, keys typed into
// the window are dropped and a close waits for it; once it has ended the viewer ends.
TEST_F(ClosingTheWindow, WhileAReplyCommandRunsUnderX11) {
  if (!XDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
  XDisplay display;
  ASSERT_TRUE(display.started());
  const struct {
    const char* what;
    bool close;  // else a key that would end the viewer, typed into the window
  } cases[] = {{"a key typed meanwhile", false}, {"a close meanwhile", true}};
  for (const auto& c : cases) {
    pid_t pid = -1;
    unsigned long window = 0;
    ASSERT_TRUE(start_reply_command(display, "", &pid, &window)) << c.what << ": no command";
    if (c.close)
      display.close_window(window);
    else
      display.press_key(window, "q");
    // The viewer waits for the command whatever the window was told.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << c.what << ": ended during the command";
    release_reply_command();
    if (!c.close) {
      // The q is gone: the viewer is still there, and ends when closed.
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << c.what << ": the key acted afterwards";
      display.close_window(window);
    }
    write_bytes(closed_mark(), "");
    EXPECT_EQ(wait_for_end(pid), 0) << c.what << " (-1: still running after the close)";
    EXPECT_NE(access(reply_file().c_str(), F_OK), 0) << c.what;
  }
}

// The X server is killed under the window, on every screen: the program ends at once with
// status 1 and says why, where Xlib alone would end it through exit() and leave it spinning
// in SDL's teardown. A log read from a pipe is copied to a spool in $TMPDIR, which no name
// reaches: nothing is left there either.
TEST_F(ClosingTheWindow, LosingTheDisplayEndsTheProgramFromEveryScreen) {
  if (!XDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
  const std::string spool = dir_.file("spool");
  mkdir(spool.c_str(), 0700);
  const std::string errors = dir_.file("errors");
  for (const CloseCase& c : close_cases()) {
    XDisplay display;  // one of the case's own: it goes
    ASSERT_TRUE(display.started());
    std::remove(shot().c_str());
    std::remove(closed_mark().c_str());
    std::vector<std::string> env = x11_environment(display);
    env.push_back("TMPDIR=" + spool);
    std::vector<std::string> argv = {TANLOG_BIN, "--screenshot", shot()};
    int input = -1;
    if (c.from_directory) {
      argv.push_back(dir_.file("logs/"));
    } else {
      input = piped(read_bytes(sample("sample.kzd")));
      ASSERT_GE(input, 0);
      argv.insert(argv.end(), {"/kzd", "-"});
    }
    const pid_t pid = start_program(argv, env, input, errors);
    if (input >= 0) close(input);
    ASSERT_GT(pid, 0);
    const unsigned long window = display.find_window("tanlog", 60000);
    EXPECT_NE(window, 0u) << c.screen;
    const User user{[&](UserKey k) { display.press_key(window, x_keysym(k)); },
                    [&] { display.kill_server(); }};
    EXPECT_TRUE(drive(c, user)) << c.screen;
    EXPECT_EQ(wait_for_end(pid, LOST_DISPLAY_END_WITHIN), 1)
        << c.screen << " (-1: still running with its display gone)";
    const std::string said = read_bytes(errors);
    EXPECT_NE(said.find(std::string(DISPLAY_GONE) + " (DISPLAY=" + display.name() + ")\n"),
              std::string::npos)
        << c.screen << ": " << said;
    EXPECT_EQ(said.find(XLIB_LINE), std::string::npos) << c.screen << ": " << said;
    EXPECT_EQ(names_in(spool), std::vector<std::string>()) << c.screen;
  }
}

// The display goes while a reply command runs: the reply file, named for the command, is
// removed on the way out as at a SIGTERM.
TEST_F(ClosingTheWindow, LosingTheDisplayDuringAReplyCommandRemovesTheReplyFile) {
  if (!XDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
  XDisplay display;
  ASSERT_TRUE(display.started());
  const std::string errors = dir_.file("errors");
  pid_t pid = -1;
  unsigned long window = 0;
  ASSERT_TRUE(start_reply_command(display, errors, &pid, &window)) << "no command";
  EXPECT_EQ(access(reply_file().c_str(), F_OK), 0) << "no reply file while the command runs";
  display.kill_server();
  write_bytes(closed_mark(), "");
  EXPECT_EQ(wait_for_end(pid, LOST_DISPLAY_END_WITHIN), 1)
      << "-1: still running with its display gone";
  EXPECT_NE(read_bytes(errors).find(DISPLAY_GONE), std::string::npos) << read_bytes(errors);
  EXPECT_NE(access(reply_file().c_str(), F_OK), 0) << "the reply file is left";
  release_reply_command();  // the command, left on its own, ends too
}

TEST(WindowWithoutADisplay, IsAnErrorLineAndStatusOne) {
  const struct {
    const char* what;
    std::vector<std::string> env;
  } cases[] = {
      {"no display named", {}},
      {"a display that does not answer", {"DISPLAY=:9999"}},
  };
  for (const auto& c : cases) {
    // The child's environment without any display or driver of ours.
    ScopedEnv display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr),
        driver("SDL_VIDEODRIVER", nullptr);
    std::vector<std::string> env = c.env;
    env.push_back("TANLOG_SPEECH=none");
    const auto start = Clock::now();
    const RunResult r = run_program({TANLOG_BIN, "--window", sample("sample.kzd")}, env);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_NE(r.err.find("tanlog: cannot open a window: "), std::string::npos)
        << c.what << ": " << r.err;
    EXPECT_LT(Clock::now() - start, END_WITHIN) << c.what;
  }
}

}  // namespace
