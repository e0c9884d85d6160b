#include "screens/title_index_screen.h"

#include <cstdio>

#include "console/keyboard.h"
#include "graphics/drawing.h"
#include "logindex/title_index.h"
#include "logopen/log_state.h"
#include "screenkit/bevels.h"
#include "screenkit/screen_frame.h"
#include "settings/display_mode.h"
#include "settings/settings.h"
#include "text/sjis.h"

namespace {

// The keyboard is looked at once every POLL_STRIDE lines (once a part, for a large log
// read in parts): ESC is still seen within microseconds, and a scan of millions of lines
// is not slowed by the looks.
constexpr uint32_t POLL_STRIDE = 64;
// The counter is written at those looks, once the count has passed another COUNT_STRIDE
// titles (and at the first title), and once more at the end. The screen is shown at most
// about 30 times a second, so the count on it is as current.
constexpr uint32_t COUNT_STRIDE = 64;

// Takes every key waiting; true when one of them is ESC (the others are dropped).
bool take_keys_for_esc() {
  bool esc = false;
  for (KeyCode k = poll_key(); k != 0; k = poll_key()) esc = esc || k == KEY_ESC;
  return esc;
}

void show_count_now(uint32_t count) {
  std::snprintf(g_textBuf, sizeof g_textBuf, "%6lu", static_cast<unsigned long>(count));
  put_text_at(39, 12, g_textBuf);
}

// The abandon hook: the counter, then the keys. The count is not shown title by title,
// so that a large log is read in parts with no title handed to this thread.
bool show_count_and_poll(void* context) {
  uint32_t& shown = *static_cast<uint32_t*>(context);
  if (g_titleCount > 0 && (shown == 0 || g_titleCount / COUNT_STRIDE != shown / COUNT_STRIDE)) {
    show_count_now(g_titleCount);
    shown = g_titleCount;
  }
  return take_keys_for_esc();
}

}  // namespace

void draw_title_search_box() {
  if (g_graphics) {
    draw_raised(252, 152, 388, 200);
    fill_box(253, 153, 387, 199, 0);
  } else {
    draw_text_box(32, 10, 49, 13);
  }
  set_text_colour(g_infoDataColour % 10, g_infoDataColour / 10);
  put_text_at(33, 11, SJ(" タイトル検索中 ").c_str());
  set_text_colour(7, 0);
}

int build_title_index() {
  draw_title_search_box();

  uint32_t shown = 0;  // the count on the screen
  TitleScanHooks hooks;
  hooks.abandon = show_count_and_poll;
  hooks.abandon_stride = POLL_STRIDE;
  hooks.context = &shown;
  // The threads come with the scan where they cost little (a NIFTY log's numbers), or
  // where the list opens in thread order (TNL_THREADS); else T builds them.
  const LogRules rules = open_log_rules();
  hooks.threads = rules.kind == LOG_NIFTY || g_threadOrder != 0;
  int result = scan_title_index(rules, hooks);
  if (g_titleCount > 0) show_count_now(g_titleCount);
  // Keys that came after the last look, up to the end of the file, count as well.
  if (result != TITLE_SCAN_ABANDONED && take_keys_for_esc()) result = TITLE_SCAN_ABANDONED;
  return result;
}
