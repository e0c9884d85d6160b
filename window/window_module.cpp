#include "window/window_module.h"

#include <memory>

namespace {

std::unique_ptr<WindowSession> g_session;

bool open_window(const WindowOptions& options, std::string* error) {
  if (!g_session) g_session = std::make_unique<WindowSession>();
  return g_session->open(options, error);
}

void close_window() { g_session.reset(); }

int window_scale() { return g_session ? g_session->scale() : 1; }

constexpr WindowModule MODULE = {.open = open_window, .close = close_window, .scale = window_scale};

}  // namespace

// The module is built with hidden symbols: this is the one the program looks up.
extern "C" __attribute__((visibility("default"))) const WindowModule* tanlog_window_module() {
  return &MODULE;
}
