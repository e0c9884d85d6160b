// Entry of tanlog: batch mode when a long option asks for it, the viewer otherwise, on
// the terminal or, with --window, in a window.
#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/batch_mode.h"
#include "shell/display_options.h"
#include "shell/viewer.h"
#include "text/file_name.h"

namespace {

constexpr int STATUS_USAGE = 2;

int usage_error(const std::string& what) {
  std::fprintf(stderr, "tanlog: %s\nTry 'tanlog --help'.\n", what.c_str());
  return STATUS_USAGE;
}

}  // namespace

int main(int argc, char** argv) {
  // Every thread takes memory from one heap, grown 64 MiB at a time, large blocks too,
  // and kept up to 128 MiB when freed. A heap that grows or shrinks, or a block mapped or
  // unmapped, holds the process's memory map, and the first touch of a fresh page on
  // every other thread waits for it: the threads that read a large log in parts would
  // wait on each other as they start.
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_TOP_PAD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
  const DisplayOptions display = take_display_options(argc, argv);
  if (!display.error.empty()) return usage_error(display.error);
  if (!display.window) {
    if (is_batch_invocation(argc, argv)) return run_batch(argc, argv);
    return run_viewer(display.rest, display.encoding);
  }
  for (const std::string& a : display.rest) {
    if (a == "--") break;
    if (a.size() > 2 && a.substr(0, 2) == "--")
      return usage_error("--window and --screenshot go with the viewer alone, not with " +
                         shown_name(a));
  }
  return run_viewer_in_window(display.rest, display.screenshot, display.encoding);
}
