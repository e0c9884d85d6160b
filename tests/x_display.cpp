/*
 * Starts an Xvfb server as a child process and acts on the windows of its display through an Xlib
 * connection that the test holds itself. The constructor forks the server, reads the number of its
 * display from a pipe and connects to it; a step that fails leaves connection_ null. The window
 * methods share that connection and do nothing, or return 0, without it. Wherever the server is
 * stopped, the connection is closed first.
 */
#include "tests/x_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>

namespace {

Display* as_display(void* p) { return static_cast<Display*>(p); }

// Reads the display number Xvfb writes to `fd` once it listens; -1 after `timeout_ms`.
int read_display_number(int fd, int timeout_ms) {
  // The number counts as complete only at its newline, since a read may return just part of it:
  // "99\n" gives 99.
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[32];
    const ssize_t n = read(fd, buf, sizeof buf);
    // End of file here means that no process holds the write end any more: the server ended
    // without giving a number.
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (text.find('\n') != std::string::npos) return std::atoi(text.c_str());
  }
  return -1;
}

// A window without a name gives "", the same as an empty title.
std::string window_title(Display* d, Window w) {
  char* name = nullptr;
  if (!XFetchName(d, w, &name) || !name) return std::string();
  std::string title = name;
  XFree(name);
  return title;
}

// Xlib's default handler ends the process on a protocol error. With this one the failed request
// just returns zero to its caller, as XGetWindowAttributes does in find_window().
int ignore_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

bool XDisplay::available() { return access("/usr/bin/Xvfb", X_OK) == 0; }

XDisplay::XDisplay() {
  if (!available()) return;
  int fds[2];
  if (pipe(fds) != 0) return;
  const std::string fd_text = std::to_string(fds[1]);
  server_ = fork();
  if (server_ == 0) {
    // The server goes with the test, however the test ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(fds[0]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", "1280x1024x24",
          "-nolisten", "tcp", static_cast<char*>(nullptr));
    // _exit, so that the child runs none of the exit handlers it inherited from the test.
    _exit(127);
  }
  // Must come before the read: while the parent holds a write end, a server that dies gives no end
  // of file, and the wait would last its full 20 seconds.
  close(fds[1]);
  if (server_ < 0) {
    close(fds[0]);
    return;
  }
  const int number = read_display_number(fds[0], 20000);
  close(fds[0]);
  if (number < 0) return;
  name_ = ":" + std::to_string(number);
  connection_ = XOpenDisplay(name_.c_str());
  // A window that has gone meanwhile (the program ended) is no reason to end the test.
  XSetErrorHandler(ignore_error);
}

XDisplay::~XDisplay() {
  if (connection_) XCloseDisplay(as_display(connection_));
  // The check also keeps kill() from a pid of -1, which would signal every process the user may
  // signal.
  if (server_ > 0) {
    kill(server_, SIGTERM);
    int status;
    waitpid(server_, &status, 0);
  }
}

void XDisplay::kill_server() {
  // The test's own connection would be lost too, and Xlib would end the test for it.
  if (connection_) XCloseDisplay(as_display(connection_));
  connection_ = nullptr;
  if (server_ <= 0) return;
  kill(server_, SIGKILL);
  int status;
  waitpid(server_, &status, 0);
  server_ = -1;
}

unsigned long XDisplay::find_window(const std::string& title, int timeout_ms) const {
  if (!connection_) return 0;
  Display* d = as_display(connection_);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The windows are looked through at least once, even with a timeout of 0.
  do {
    Window root_return, parent;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root_return, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
            window_title(d, children[i]) == title)
          found = children[i];
      }
      if (children) XFree(children);
    }
    if (found) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  return 0;
}

void XDisplay::press_key(unsigned long window, const char* keysym) const {
  if (!connection_ || !window) return;
  Display* d = as_display(connection_);
  XSetInputFocus(d, window, RevertToParent, CurrentTime);
  XKeyEvent e;
  std::memset(&e, 0, sizeof e);
  e.display = d;
  e.window = window;
  e.root = DefaultRootWindow(d);
  e.subwindow = 0;
  e.time = CurrentTime;
  e.same_screen = True;
  // e.state stays 0, so the key arrives without modifiers.
  e.keycode = XKeysymToKeycode(d, XStringToKeysym(keysym));
  e.type = KeyPress;
  XSendEvent(d, window, True, KeyPressMask, reinterpret_cast<XEvent*>(&e));
  e.type = KeyRelease;
  XSendEvent(d, window, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&e));
  // XSendEvent only queues the events; the flush sends them now.
  XFlush(d);
}

void XDisplay::close_window(unsigned long window) const {
  if (!connection_ || !window) return;
  Display* d = as_display(connection_);
  XEvent e;
  std::memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the message goes to the client that created the window, whatever
  // events it selected.
  XSendEvent(d, window, False, NoEventMask, &e);
  XFlush(d);
}
