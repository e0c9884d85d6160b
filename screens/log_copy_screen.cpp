/*
 * Provides the two callbacks that show a running copy and let ESC end it; they share no state of
 * their own, and the counter text is built in the global g_textBuf.
 */
#include "screens/log_copy_screen.h"

#include <cstdio>

#include "console/keyboard.h"
#include "logindex/title_index.h"
#include "screenkit/screen_frame.h"
#include "screens/title_index_screen.h"

namespace {

// Six columns of kilobytes; past that, megabytes with an "M".
void show_copied(void*, uint64_t bytes) {
  if (bytes == 0) draw_title_search_box();
  // Both formats fill six cells, so new text covers the old: 1000000 KB shows as 976M, padded
  // left.
  const uint64_t kib = bytes / 1024;
  if (kib <= 999999)
    std::snprintf(g_textBuf, sizeof g_textBuf, "%6llu", static_cast<unsigned long long>(kib));
  else
    std::snprintf(g_textBuf, sizeof g_textBuf, "%5lluM",
                  static_cast<unsigned long long>(kib / 1024 > 99999 ? 99999 : kib / 1024));
  put_text_at(39, 12, g_textBuf);
}

bool esc_pressed(void*) {
  bool esc = false;
  // Reads on after ESC until no key is waiting.
  for (KeyCode k = poll_key(); k != 0; k = poll_key()) esc = esc || k == KEY_ESC;
  return esc;
}

}  // namespace

InputCopyHooks log_copy_screen_hooks() {
  return InputCopyHooks{.abandon = esc_pressed, .progress = show_copied, .context = nullptr};
}
