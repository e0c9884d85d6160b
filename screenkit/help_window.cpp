#include "screenkit/help_window.h"

#include <algorithm>
#include <array>

#include "console/keyboard.h"
#include "console/text_screen.h"
#include "graphics/drawing.h"
#include "screenkit/bevels.h"
#include "screenkit/key_panel.h"
#include "screenkit/screen_frame.h"
#include "screenkit/spoken_words.h"
#include "settings/display_mode.h"
#include "settings/settings.h"
#include "speech/speech.h"
#include "text/sjis.h"

namespace {

// The window's rows: its top edge, the title row, the rule below it, the first of the
// ten lines and the bottom edge. It stands on rows 10 to 23 on a screen of 25 lines or
// more; on a shorter one (the 20-line mode) it moves up so that its bottom edge is row
// L - 2, above the body's bottom border and the panel.
struct HelpRows {
  int top, title, rule, first_line, bottom;
};
constexpr int HELP_TOP_ROW = 10;
constexpr int HELP_HEIGHT = HELP_LINES + 4;  // edges, title row and rule
HelpRows help_rows() {
  const int top = std::min(HELP_TOP_ROW, g_screenLines - 1 - HELP_HEIGHT);
  return HelpRows{.top = top,
                  .title = top + 1,
                  .rule = top + 2,
                  .first_line = top + 3,
                  .bottom = top + HELP_HEIGHT - 1};
}

// The two dark panes of the window in graphic mode: the title row and the key summary.
// The graphic layer is on only with 25 lines (the 20-line mode is text-only), so the
// panes stand where rows 10 to 23 are.
struct Pane {
  int x1, y1, x2, y2;
};
constexpr Pane PANES[] = {{150, 158, 616, 177}, {150, 181, 616, 365}};

using Lines = std::array<std::string, HELP_LINES>;

// A key cap: its name between the two one-cell cap ends 869Ch and 869Dh.
std::string cap(const char* name_utf8) { return "\x86\x9C" + utf8_to_sjis(name_utf8) + "\x86\x9D"; }

std::string text(const char* utf8) { return utf8_to_sjis(utf8); }

const std::array<Lines, 3>& help_texts() {
  static const std::array<Lines, 3> texts = {{
      {
          cap("RETURN") + text("    タイトル表示"),
          cap("TAB") + text("       対応ファイル切替"),
          cap("ESC") + text("       終了"),
          cap("/") + text("         全ログから検索      ") + cap("A") + text(" もう一度読む"),
          text("------------------  起動時ｵﾌﾟｼｮﾝ  ----------------------"),
          text("/kzd    KZ形式                  /nif    NIFTY会議室ログ"),
          text("/oldnif NIFTY旧ﾀｲﾌﾟ会議室       /newnif        〃"),
          text("/abc    ABC-NETﾎﾞｰﾄﾞﾛｸﾞ         /awa    阿波と～くログ"),
          text("/ksi    歌詞検索ﾂｰﾙ歌詞ﾃﾞｰﾀﾌｧｲﾙ"),
          text("VQ.DEF: TNL_SPEAK_LIST 1 一覧読上げ  TNL_SPEECH_* 声"),
      },
      {
          cap("RETURN") + text("       本文閲覧"),
          cap("↑") + text("           前のﾀｲﾄﾙ  ") + cap("↓") + text(" 次のﾀｲﾄﾙ"),
          cap("Roll  up") + cap("→") + text(" 次のﾍﾟ-ｼﾞ "),
          cap("Rolldown") + cap("←") + text(" 前のﾍﾟ-ｼﾞ "),
          cap("A") + text(" もう一度 ") + cap("T") + text(" ｽﾚｯﾄﾞ順 ") + cap("U") + text(" 親 ") +
              cap("J") + cap("K") + text(" 次/前のｽﾚｯﾄﾞ"),
          cap("F") + text(" ﾌｧｲﾙ選択画面へ  ") + cap("SPACE") + text(" 次の未読 ") + cap("G") +
              text(" 次の印"),
          cap("I") + text(" 現在位置 (番号/件数/未読)  ") + cap("M") + text(" 既読/未読 ") +
              cap("B") + text(" 印"),
          cap("/") + cap("N") + text(" 検索 (SHIFT+N 逆)  ") + cap("L") + text(" 絞込"),
          cap("Q") + cap("ESC") + text("       終了  SHIFT+") + cap("M") +
              text(" ｽﾚｯﾄﾞ全体既読/未読"),
          text("VQ.DEF: TNL_READ_MARKS 0 印なし  TNL_READ_WHEN 既読条件"),
      },
      {
          cap("RETURN") + text(" ﾀｲﾄﾙ画面へ"),
          cap("↑") + text("     前の行                ") + cap("↓") + text("     次の行"),
          cap("Roll  up") + cap("→") + text(" 次のﾍﾟ-ｼﾞ       ") + cap("Rolldown") + cap("←") +
              text(" 前のﾍﾟ-ｼﾞ"),
          cap("P") + text("      本文のｸﾘｯﾌﾟ           ") + cap("SHIFT") + "+" + cap("P") +
              text("   ｱﾍﾟﾝﾄﾞｸﾘｯﾌﾟ"),
          cap("Q") + cap("ESC") + text("       終了            ") + cap("/") + cap("N") +
              text(" 検索 (SHIFT+N 逆)"),
          cap("I") + text("      現在位置 (番号/件数 行/行数)  ") + cap("A") + text(" もう一度"),
          text("-------------------  ＶＤＭ常駐時  ---------------------"),
          cap("RETURN") + text(" 自動読上げ中止        ") + cap("HOME/CLR") +
              text(" 自動読上げ再開"),
          cap("ESC") + text("      〃　本文先頭へ"),
          cap("TAB") + text("    １文字読み/行読み切替"),
      },
  }};
  return texts;
}

// With TNL_SPEAK_LIST the window is heard as it opens: the screen's name, then each line
// that is not empty, one after the other.
void speak_help(KeyContext context) {
  if (g_speakList == 0) return;
  speak(help_screen_name(context).c_str(), SPEECH_LEVEL_TEXT);
  for (int line = 1; line <= HELP_LINES; ++line) {
    const std::string& text = help_line(context, line);
    if (!text.empty()) speak_after(spoken_help_line(text).c_str(), SPEECH_LEVEL_TEXT);
  }
}

}  // namespace

const std::string& help_line(KeyContext context, int line) {
  static const std::string empty;
  if (context < KEY_CONTEXT_FILE_SELECT || context > KEY_CONTEXT_READING || line < 1 ||
      line > HELP_LINES)
    return empty;
  return help_texts()[static_cast<size_t>(context)][static_cast<size_t>(line - 1)];
}

const std::string& help_screen_name(KeyContext context) {
  static const std::array<std::string, 3> names = {text("ファイル選択"), text("タイトル選択"),
                                                   text("本文閲覧")};
  static const std::string empty;
  if (context < KEY_CONTEXT_FILE_SELECT || context > KEY_CONTEXT_READING) return empty;
  return names[static_cast<size_t>(context)];
}

void show_help(KeyContext context) {
  const HelpRows rows = help_rows();
  save_area(18, rows.top, 79, rows.bottom);
  if (g_graphics) {
    clear_area(18, rows.title, 79, rows.bottom);
    for (const Pane& p : PANES) {
      draw_raised(p.x1, p.y1, p.x2, p.y2);
      fill_box(p.x1 + 1, p.y1 + 1, p.x2 - 1, p.y2 - 1, 0);
    }
  } else {
    clear_area(18, rows.top, 79, rows.bottom);
    draw_text_box(19, rows.top, 78, rows.bottom);
    draw_text_rule(19, rows.rule, 78);
  }

  const int last_line = rows.first_line + HELP_LINES - 1;
  fill_attributes(21, rows.title, 77, rows.title, 6, 0);
  fill_attributes(21, rows.first_line, 77, last_line, 7, 0);
  put_string_at(21, rows.title, "Help Window");
  put_string_at(35, rows.title, "<<  Tanlog Version 1.01  >>");
  put_string_at(64, rows.title, help_screen_name(context).c_str());
  for (int line = 1; line <= HELP_LINES; ++line)
    put_string_at(21, rows.first_line + line - 1, help_line(context, line).c_str());

  // Every function key with a field flips it here as anywhere, but only f2 acts (the
  // speech switch follows its field). The other keys only close the window, so their
  // fields go back to the look they had.
  bool pressed_before[PANEL_ENTRIES + 1] = {};
  for (int f = 1; f <= PANEL_ENTRIES; ++f) pressed_before[f] = panel_pressed(f);
  speak_help(context);
  read_key(0, KEY_CONTEXT_HELP);
  if (g_speakList != 0) speech_silence();  // closing the window ends its reading
  for (int f = 1; f <= PANEL_ENTRIES; ++f) {
    if (f == PANEL_SPEECH || panel_pressed(f) == pressed_before[f]) continue;
    set_panel_pressed(f, pressed_before[f]);
    draw_panel_entry(f);
  }
  restore_area();
  // The panes go back to the colour of the body area.
  if (g_graphics) {
    for (const Pane& p : PANES) {
      draw_outline(p.x1, p.y1, p.x2, p.y2, 4);
      draw_line(p.x2, p.y1, p.x2, p.y2, 1);
      draw_line(p.x1, p.y2, p.x2, p.y2, 1);
      fill_box(p.x1, p.y1, p.x2, p.y2, 4);
    }
  }
}
