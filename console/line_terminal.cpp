/*
 * Feeds the keyboard buffer from standard input, be it a terminal or not. While a session is
 * installed, the keyboard functions call read_keys, which has reader_ pull bytes through
 * read_available and turn them into key events. open saves the terminal's modes first, because
 * resume derives the raw modes from them and suspend puts them back.
 */
#include "console/line_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "console/key_sequences.h"
#include "console/keyboard.h"

namespace {

termios g_savedModes;

}  // namespace

bool LineTerminalSession::open(std::string* error) {
  if (open_) return true;
  if (fcntl(STDIN_FILENO, F_GETFD) == -1) {
    if (error) *error = "standard input is closed";
    return false;
  }
  tty_ = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &g_savedModes) == 0;
  // Set before the call, since resume does nothing on a session that is not open.
  open_ = true;
  resume();
  ended_ = false;
  reader_.clear();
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
  reader_.clear();
  if (open_ && tty_) tcflush(STDIN_FILENO, TCIFLUSH);
}

void LineTerminalSession::ring_bell() {
  std::fputc('\a', stdout);
  std::fflush(stdout);
}

namespace {

// Reads what standard input has within timeout_ms; false at its end (or on an error).
bool read_available(int timeout_ms, std::string& into) {
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  int r = poll(&fd, 1, timeout_ms);
  // A signal that interrupts the wait counts as nothing arrived, not as the end.
  if (r < 0) return errno == EINTR;
  if (r == 0) return true;
  char buf[256];
  ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
  if (n < 0) return errno == EINTR || errno == EAGAIN;
  if (n == 0) return false;
  into.append(buf, static_cast<size_t>(n));
  return true;
}

}  // namespace

void LineTerminalSession::read_keys(int timeout_ms, std::vector<KeyEvent>& keys) {
  if (!open_) return;
  const size_t before = keys.size();
  if (!ended_) {
    if (!reader_.read(timeout_ms, read_available, keys)) ended_ = true;
  }
  // Only a call that waits gets the made-up ESC: wait_key asks with 100 ms and would otherwise
  // loop forever, while poll_key asks with 0 and finds no key.
  if (ended_ && keys.size() == before && timeout_ms > 0) keys.push_back(KeyEvent{KEY_ESC, 0});
}
