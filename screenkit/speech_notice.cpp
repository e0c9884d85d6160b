#include "screenkit/speech_notice.h"

#include <string>

#include "console/sjis.h"
#include "console/text_screen.h"
#include "screenkit/key_panel.h"
#include "settings/display_mode.h"
#include "settings/settings.h"

namespace {

constexpr int NOTICE_COLUMN = 3;

struct NoticeState {
  bool shown = false;       // a notice is on the row, the row's cells are saved
  bool forced_off = false;  // the speech field was switched off because the server went
};

NoticeState& notice() {
  static NoticeState n;
  return n;
}

void show_on_message_row(const char* text) {
  clear_speech_notice();
  const int row = g_screenLines - 1;
  if (!save_area(1, row, 80, row)) return;  // the one save slot is taken (help window)
  notice().shown = true;
  const std::string line = text;  // a short text of ours, well within the row
  const int width = static_cast<int>(line.size());
  fill_attributes(NOTICE_COLUMN, row, NOTICE_COLUMN + width + 1, row, g_infoColour % 10,
                  g_infoColour / 10);
  put_string_at(NOTICE_COLUMN, row, (" " + line + " ").c_str());
}

void switch_speech_field(bool pressed) {
  set_panel_pressed(PANEL_SPEECH, pressed);
  draw_panel_entry(PANEL_SPEECH);
}

}  // namespace

const char* speech_notice_text(SpeechEvent event) {
  switch (event) {
    case SpeechEvent::ABSENT: return SJ("音声サーバに接続できません").c_str();
    case SpeechEvent::LOST: return SJ("音声サーバとの接続が切れました").c_str();
    case SpeechEvent::BACK: return SJ("音声サーバに接続しました").c_str();
    case SpeechEvent::NONE: break;
  }
  return "";
}

void speech_server_away() {
  if (!panel_pressed(PANEL_SPEECH)) {
    switch_speech_field(true);
    notice().forced_off = true;
  }
  if (g_autoReading != 0) set_auto_reading(false);
}

void follow_speech_server() {
  for (SpeechEvent e = speech_take_event(); e != SpeechEvent::NONE; e = speech_take_event()) {
    const char* text = speech_notice_text(e);
    if (e == SpeechEvent::BACK) {
      if (notice().forced_off && panel_pressed(PANEL_SPEECH)) switch_speech_field(false);
      notice().forced_off = false;
      // After the line whose key found the server, not over it.
      speak_queued(text, SPEECH_LEVEL_TEXT);
    } else {
      speech_server_away();
      // Handing the text to speech would try the server again: the broadcast only.
      speech_broadcast(text, SPEECH_LEVEL_TEXT);
    }
    show_on_message_row(text);
  }
}

void clear_speech_notice() {
  if (!notice().shown) return;
  restore_area();
  notice().shown = false;
}

void reset_speech_notice() { notice() = NoticeState{}; }
