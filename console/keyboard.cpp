#include "console/keyboard.h"

#include <deque>
#include <iterator>
#include <vector>

#include "console/screen_backend.h"

namespace {

// Presentations while the program polls without waiting: at most about 30 a second.
constexpr int POLL_PRESENT_INTERVAL_MS = 33;
// One wait on the input lasts at most this long, so wait_key keeps the screen current.
constexpr int WAIT_SLICE_MS = 100;

// What a look finds once the user has asked to end (closed the window): Q, which ends
// the title list and the reading screen and closes the help window, then ESC, which ends
// the file selection window and leaves the scans.
constexpr KeyEvent END_KEYS[] = {{0x1071, 0}, {key_codes::ESC, 0}};

std::deque<KeyEvent> g_keys;
std::vector<KeyEvent> g_arrived;
ShiftState g_lastShift = 0;
char32_t g_lastText = 0;
bool g_textInput = false;
long long g_lastLook = -1000000;

// Asks the backend for input, waiting at most timeout_ms.
void look(ScreenBackend* b, int timeout_ms) {
  g_arrived.clear();
  b->read_keys(timeout_ms, g_arrived);
  // The screens have no Alt keys: a key typed with Alt is dropped here, as if not typed.
  // Characters without a key of their own reach only a prompt.
  for (const KeyEvent& k : g_arrived)
    if (!(k.shift & ALT_KEY_BIT) && (k.code != KEY_TEXT || g_textInput)) g_keys.push_back(k);
  if (b->end_requested()) g_keys.insert(g_keys.end(), std::begin(END_KEYS), std::end(END_KEYS));
  g_lastLook = console_clock_ms();
}

KeyCode take() {
  KeyEvent k = g_keys.front();
  g_keys.pop_front();
  g_lastShift = k.shift;
  const unsigned low = k.code & 0xFFu;
  g_lastText = k.code == KEY_TEXT ? k.text : low >= 0x20 && low <= 0x7E ? low : 0;
  return k.code;
}

}  // namespace

void reset_key_buffer() {
  g_keys.clear();
  g_lastShift = 0;
  g_lastText = 0;
  g_lastLook = -1000000;
  g_textInput = false;
}

void set_text_input(bool on) {
  g_textInput = on;
  if (ScreenBackend* b = installed_screen_backend()) b->set_text_input(on);
}

bool text_input_on() { return g_textInput; }

char32_t read_key_text() { return g_lastText; }

KeyCode poll_key() {
  if (g_keys.empty()) {
    ScreenBackend* b = installed_screen_backend();
    if (!b) return 0;
    int interval = b->poll_interval_ms();
    if (interval > 0 && console_clock_ms() - g_lastLook < interval) return 0;
    present_screen_if_due(POLL_PRESENT_INTERVAL_MS);
    look(b, 0);
    if (g_keys.empty()) return 0;
  }
  return take();
}

KeyCode wait_key() {
  ScreenBackend* b = installed_screen_backend();
  if (!b) {
    g_lastShift = 0;
    return KEY_ESC;
  }
  while (g_keys.empty()) {
    present_screen();
    look(b, WAIT_SLICE_MS);
  }
  return take();
}

ShiftState read_shift_state() { return g_lastShift; }

void flush_key_buffer() {
  ScreenBackend* b = installed_screen_backend();
  // The end keys are no keys typed ahead: a screen that ignores Q gets its ESC.
  if (b && b->end_requested()) return;
  g_keys.clear();
  if (b) b->discard_input();
}

bool key_waiting(int timeout_ms) {
  if (!g_keys.empty()) return true;
  ScreenBackend* b = installed_screen_backend();
  if (!b) return false;
  present_screen();
  look(b, timeout_ms < 0 ? 0 : timeout_ms);
  return !g_keys.empty();
}
