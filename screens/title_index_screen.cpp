#include "screens/title_index_screen.h"

#include <cstdio>

#include "console/keyboard.h"
#include "graphics/drawing.h"
#include "logindex/title_index.h"
#include "screenkit/bevels.h"
#include "screenkit/screen_frame.h"
#include "settings/display_mode.h"
#include "settings/settings.h"
#include "text/sjis.h"

namespace {

// The keyboard is looked at once every POLL_STRIDE lines: ESC is still seen within
// microseconds, and a scan of millions of lines is not slowed by the looks.
constexpr uint32_t POLL_STRIDE = 64;
// The counter is written every COUNT_STRIDE titles, and once more at the end. The
// screen is shown at most about 30 times a second, so the count on it is as current.
constexpr uint32_t COUNT_STRIDE = 64;

// Takes every key waiting; true when one of them is ESC (the others are dropped).
bool take_keys_for_esc() {
  bool esc = false;
  for (KeyCode k = poll_key(); k != 0; k = poll_key()) esc = esc || k == KEY_ESC;
  return esc;
}

bool esc_pressed(void*) { return take_keys_for_esc(); }

void show_count_now(uint32_t count) {
  std::snprintf(g_textBuf, sizeof g_textBuf, "%6lu", static_cast<unsigned long>(count));
  put_text_at(39, 12, g_textBuf);
}

void show_count(void*, const FoundTitle& title) {
  if (title.count % COUNT_STRIDE == 0 || title.count == 1) show_count_now(title.count);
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

  TitleScanHooks hooks;
  hooks.abandon = esc_pressed;
  hooks.abandon_stride = POLL_STRIDE;
  hooks.title_found = show_count;
  int result = scan_title_index(hooks);
  if (g_titleCount > 0) show_count_now(g_titleCount);
  // Keys that came after the last look, up to the end of the file, count as well.
  if (result != TITLE_SCAN_ABANDONED && take_keys_for_esc()) result = TITLE_SCAN_ABANDONED;
  return result;
}
