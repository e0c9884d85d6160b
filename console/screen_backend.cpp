/*
 * Keeps the one installed backend and passes presentation, child waits and the terminal hand-over
 * on to it. Installing a backend also resets the grid, the key buffer and the presentation time.
 * present_screen records when it ran, and present_screen_if_due measures its interval from there.
 */
#include "console/screen_backend.h"

#include <time.h>

#include <cerrno>
#include <sys/wait.h>

#include "console/keyboard.h"

namespace {

ScreenBackend* g_backend = nullptr;
long long g_lastPresent = -1000000;

}  // namespace

void install_screen_backend(ScreenBackend* backend) {
  g_backend = backend;
  reset_text_screen(backend ? backend->rows() : MIN_TEXT_ROWS);
  reset_key_buffer();
  g_lastPresent = -1000000;
}

ScreenBackend* installed_screen_backend() { return g_backend; }

namespace {

int wait_plainly(pid_t pid) {
  int status = 0;
  // A wait interrupted by a signal is repeated; any other error gives -1.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return status;
}

}  // namespace

int ScreenBackend::wait_for_child(pid_t pid) { return wait_plainly(pid); }

int wait_for_child_process(pid_t pid) {
  return g_backend ? g_backend->wait_for_child(pid) : wait_plainly(pid);
}

long long console_clock_ms() {
  // The coarse clock is read without entering the kernel and is exact to a few
  // milliseconds, which is all the polling needs.
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  // For example, 2 s and 345678901 ns give 2345.
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void present_screen() {
  if (!g_backend) return;
  g_backend->present();
  g_lastPresent = console_clock_ms();
}

void present_screen_if_due(int interval_ms) {
  if (g_backend && console_clock_ms() - g_lastPresent >= interval_ms) present_screen();
}

ConsoleHandOver::ConsoleHandOver() : backend_(g_backend) {
  if (!backend_) return;
  present_screen();
  backend_->suspend();
}

ConsoleHandOver::~ConsoleHandOver() {
  // A backend replaced or removed during the hand-over is not called again; only its address is
  // compared.
  if (backend_ && backend_ == g_backend) {
    backend_->resume();
    present_screen();
  }
}
