// console_probe: a small program that shows what the terminal backend draws and echoes
// the keys it reads, for the terminal tests and for trying a terminal by hand.
//
// It writes Japanese text, a box, the eight colours and the attributes, then shows each
// key as "key XXXX shift YY" on row 20 until q or Q (scan code 10h) ends it. c hands the
// terminal to a shell command that waits for a line; x ends the program with exit(3)
// without closing the session; l switches the alternative 20-line mode on and off.
//
//   console_probe --poll-bench [N]
// calls poll_key N times (default 10 million) with the screen shown and no key typed, and
// prints the time taken once the terminal is given back.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/keyboard.h"
#include "console/screen_backend.h"
#include "console/text_screen.h"
#include "terminal/terminal_backend.h"
#include "text/sjis.h"

namespace {

void draw_box(int x1, int y1, int x2, int y2) {
  for (int x = x1 + 1; x < x2; ++x) {
    put_char_at(x, y1, 0x95);
    put_char_at(x, y2, 0x95);
  }
  for (int y = y1 + 1; y < y2; ++y) {
    put_char_at(x1, y, 0x96);
    put_char_at(x2, y, 0x96);
  }
  put_char_at(x1, y1, 0x9C);
  put_char_at(x2, y1, 0x9D);
  put_char_at(x1, y2, 0x9E);
  put_char_at(x2, y2, 0x9F);
}

void draw_probe_screen() {
  int lines = get_text_lines();
  clear_area(1, 1, 80, lines);
  fill_attributes(1, 1, 80, 1, 5, 4);
  put_string_at(3, 1, SJ("コンソール試験 console probe").c_str());
  fill_attributes(1, 3, 40, 8, 4, 0);
  draw_box(1, 3, 40, 8);
  put_string_at(3, 4, SJ("日本語のテキスト").c_str());
  put_string_at(3, 5, "\xB6\xC0\xB6\xC5 half-width");  // ｶﾀｶﾅ
  put_string_at(3, 6,
                "\x86\x9C"
                "F1"
                "\x86\x9D");  // key-cap [F1]
  static const char* const NAMES[8] = {"black", "blue", "red",    "magenta",
                                       "green", "cyan", "yellow", "white"};
  for (int i = 0; i < 8; ++i) {
    fill_attributes(44, 3 + i, 79, 3 + i, i, 0);
    char text[32];
    std::snprintf(text, sizeof text, "colour %d %s", i, NAMES[i]);
    put_string_at(44, 3 + i, text);
  }
  fill_attributes(3, 12, 12, 12, 7, 4);
  put_string_at(3, 12, "reverse");
  fill_attributes(14, 12, 23, 12, 7, 8);
  put_string_at(14, 12, "underline");
  fill_attributes(25, 12, 34, 12, 7, 2);
  put_string_at(25, 12, "blink");
  fill_attributes(36, 12, 45, 12, 7, 1);
  put_string_at(36, 12, "hidden");
  put_string_at(3, 14, "q: quit  c: command  x: exit(3)  l: 20/25 lines");
  put_string_at(3, lines, "last line");
  char text[32];
  std::snprintf(text, sizeof text, "lines %d", lines);
  put_string_at(3, 15, text);
  std::snprintf(text, sizeof text, "pid %d", static_cast<int>(getpid()));
  put_string_at(3, 16, text);
  move_cursor(3, 20);
}

}  // namespace

int main(int argc, char** argv) {
  bool bench = argc >= 2 && std::strcmp(argv[1], "--poll-bench") == 0;
  long long polls = bench && argc >= 3 ? std::atoll(argv[2]) : 10000000;
  TerminalSession session;
  std::string error;
  if (!session.open(&error)) {
    std::fprintf(stderr, "console_probe: %s\n", error.c_str());
    return 1;
  }
  show_cursor(1);
  draw_probe_screen();
  if (bench) {
    auto start = std::chrono::steady_clock::now();
    long long keys = 0;
    for (long long i = 0; i < polls; ++i) keys += poll_key() != 0;
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    session.close();
    std::printf("poll_key: %lld calls in %.3f s (%.1f ns a call), %lld keys\n", polls, seconds,
                seconds * 1e9 / static_cast<double>(polls), keys);
    return 0;
  }
  for (;;) {
    KeyCode key = wait_key();
    ShiftState shift = read_shift_state();
    char text[40];
    std::snprintf(text, sizeof text, "key %04X shift %02X", key, shift);
    clear_area(1, 20, 80, 20);
    put_string_at(3, 20, text);
    move_cursor(3, 21);
    if (scan_code(key) == 0x10) break;
    if (key == 0x2B63) {  // c
      ConsoleHandOver hand_over;
      int status = std::system("echo command running; read line; echo \"got $line\"");
      (void)status;
    }
    if (key == 0x2A78) std::exit(3);  // x
    if (key == 0x256C) {              // l
      write_crt_mode(read_crt_mode() ^ CRT_MODE_20_LINES);
      draw_probe_screen();
      put_string_at(3, 20, text);
    }
  }
  session.close();
  std::printf("console_probe: done\n");
  return 0;
}
