#include "console/line_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "console/keyboard.h"
#include "console/terminal_keys.h"

namespace {

// Time the rest of an ESC sequence may take to arrive.
constexpr int SEQUENCE_WAIT_MS = 25;

termios g_savedModes;

KeyCode csi_tilde_key(int n) {
  switch (n) {
    case 1: case 7: return KEY_HOME;
    case 2: return KEY_INS;
    case 3: return KEY_DEL;
    case 4: case 8: return KEY_HELP;  // End
    case 5: return KEY_ROLL_DOWN;     // PageUp
    case 6: return KEY_ROLL_UP;       // PageDown
    case 11: case 12: case 13: case 14: case 15: return key_codes::function(n - 10);
    case 17: case 18: case 19: case 20: case 21: return key_codes::function(n - 11);
    case 23: return KEY_HELP;  // F11
    case 25: case 26: return key_codes::shift_function(n - 22);  // SHIFT+F3, F4 (rxvt)
    case 28: case 29: return key_codes::shift_function(n - 23);
    case 31: case 32: case 33: case 34: return key_codes::shift_function(n - 24);
  }
  return 0;
}

KeyCode final_letter_key(char c) {
  switch (c) {
    case 'A': return KEY_UP;
    case 'B': return KEY_DOWN;
    case 'C': return KEY_RIGHT;
    case 'D': return KEY_LEFT;
    case 'H': return KEY_HOME;
    case 'F': return KEY_HELP;  // End
    case 'P': return KEY_F1;
    case 'Q': return KEY_F2;
    case 'R': return KEY_F3;
    case 'S': return KEY_F4;
  }
  return 0;
}

// SHIFT with F1-F10 has codes of its own; other keys keep theirs with the shift bit.
KeyEvent with_modifier(KeyCode code, int modifier) {
  int bits = modifier > 1 ? modifier - 1 : 0;
  ShiftState shift = 0;
  if (bits & 1) shift |= SHIFT_KEY_BIT;
  if (bits & 4) shift |= CTRL_KEY_BIT;
  if ((shift & SHIFT_KEY_BIT) && code >= KEY_F1 && code <= KEY_F10)
    code = static_cast<KeyCode>(code + (KEY_SHIFT_F1 - KEY_F1));
  if (code >= KEY_SHIFT_F1 && code <= KEY_SHIFT_F10) shift |= SHIFT_KEY_BIT;
  return KeyEvent{code, shift};
}

}  // namespace

size_t decode_key_bytes(std::string_view bytes, bool complete, KeyEvent* key, bool* has_key) {
  *has_key = false;
  if (bytes.empty()) return 0;
  unsigned char b = static_cast<unsigned char>(bytes[0]);
  if (b != 0x1B) {
    if (b >= 0x80) {
      // A UTF-8 character (no key of the keyboard types it): skip it whole.
      size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      if (n > bytes.size()) return complete ? bytes.size() : 0;
      return n;
    }
    *has_key = translate_terminal_key(b, false, nullptr, key);
    return 1;
  }
  if (bytes.size() == 1) {
    if (!complete) return 0;
    *key = KeyEvent{KEY_ESC, 0};
    *has_key = true;
    return 1;
  }
  char intro = bytes[1];
  if (intro != '[' && intro != 'O') {
    // ESC and a character (ALT with a key): the ESC key, the character follows.
    *key = KeyEvent{KEY_ESC, 0};
    *has_key = true;
    return 1;
  }
  // ESC [ parameters final, or ESC O final.
  size_t i = 2;
  int params[4] = {0, 0, 0, 0};
  int count = 0;
  while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) {
    if (bytes[i] == ';') {
      if (count < 3) ++count;
    } else {
      params[count] = params[count] * 10 + (bytes[i] - '0');
      if (params[count] > 9999) params[count] = 9999;
    }
    ++i;
  }
  if (i >= bytes.size()) {
    if (!complete) return 0;
    *key = KeyEvent{KEY_ESC, 0};  // a broken sequence: its ESC, the rest as typed
    *has_key = true;
    return 1;
  }
  char last = bytes[i];
  size_t length = i + 1;
  if (intro == '[' && last == 'Z') {
    *key = KeyEvent{KEY_TAB, SHIFT_KEY_BIT};
    *has_key = true;
    return length;
  }
  KeyCode code = last == '~' ? csi_tilde_key(params[0]) : final_letter_key(last);
  if (code == 0) return length;  // a sequence of no key here
  int modifier = last == '~' ? params[1] : (count >= 1 ? params[1] : params[0]);
  if (last != '~' && count == 0) modifier = 0;
  *key = with_modifier(code, modifier);
  *has_key = true;
  return length;
}

bool LineTerminalSession::open(std::string* error) {
  if (open_) return true;
  if (fcntl(STDIN_FILENO, F_GETFD) == -1) {
    if (error) *error = "standard input is closed";
    return false;
  }
  tty_ = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &g_savedModes) == 0;
  open_ = true;
  resume();
  ended_ = false;
  pending_.clear();
  install_screen_backend(this);
  return true;
}

void LineTerminalSession::close() {
  if (!open_) return;
  suspend();
  open_ = false;
  if (installed_screen_backend() == this) install_screen_backend(nullptr);
}

void LineTerminalSession::suspend() {
  if (open_ && tty_) tcsetattr(STDIN_FILENO, TCSADRAIN, &g_savedModes);
}

void LineTerminalSession::resume() {
  if (!open_ || !tty_) return;
  termios raw = g_savedModes;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
}

void LineTerminalSession::discard_input() {
  pending_.clear();
  if (open_ && tty_) tcflush(STDIN_FILENO, TCIFLUSH);
}

void LineTerminalSession::ring_bell() {
  std::fputc('\a', stdout);
  std::fflush(stdout);
}

namespace {

// Reads what standard input has within timeout_ms; false at its end (or on an error).
bool read_available(int timeout_ms, std::string& into, bool* got) {
  *got = false;
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  int r = poll(&fd, 1, timeout_ms);
  if (r < 0) return errno == EINTR;
  if (r == 0) return true;
  char buf[256];
  ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
  if (n < 0) return errno == EINTR || errno == EAGAIN;
  if (n == 0) return false;
  into.append(buf, static_cast<size_t>(n));
  *got = true;
  return true;
}

}  // namespace

void LineTerminalSession::read_keys(int timeout_ms, std::vector<KeyEvent>& keys) {
  if (!open_) return;
  if (!ended_) {
    bool got = false;
    if (!read_available(timeout_ms < 0 ? 0 : timeout_ms, pending_, &got)) ended_ = true;
    // The rest of an ESC sequence comes right behind its start.
    for (int tries = 0; !ended_ && got && tries < 8; ++tries) {
      KeyEvent k{};
      bool has = false;
      size_t start = 0;
      while (start < pending_.size()) {
        size_t n = decode_key_bytes(std::string_view(pending_).substr(start), false, &k, &has);
        if (n == 0) break;
        start += n;
      }
      if (start == pending_.size()) break;
      if (!read_available(SEQUENCE_WAIT_MS, pending_, &got)) ended_ = true;
    }
  }
  size_t start = 0;
  while (start < pending_.size()) {
    KeyEvent k{};
    bool has = false;
    size_t n = decode_key_bytes(std::string_view(pending_).substr(start), true, &k, &has);
    start += n;
    if (has) keys.push_back(k);
  }
  pending_.clear();
  if (ended_ && keys.empty() && timeout_ms > 0) keys.push_back(KeyEvent{KEY_ESC, 0});
}
