#include "screenkit/speech_notice.h"

#include <string>

#include "console/text_screen.h"
#include "screenkit/auto_reading.h"
#include "screenkit/key_panel.h"
#include "screenkit/result_row.h"
#include "settings/display_mode.h"
#include "settings/settings.h"
#include "text/sjis.h"

namespace {

struct NoticeState {
  bool forced_off = false;  // the speech field was switched off because the server went
};

NoticeState& notice() {
  static NoticeState n;
  return n;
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
    case SpeechEvent::NO_READINGS: return SJ(READINGS_MISSING_NOTICE).c_str();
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
    if (e == SpeechEvent::NO_READINGS) {
      // Spoken in kana, which the voice says without the readings it lacks.
      speak_queued(text, SPEECH_LEVEL_TEXT);
    } else if (e == SpeechEvent::BACK) {
      if (notice().forced_off && panel_pressed(PANEL_SPEECH)) switch_speech_field(false);
      notice().forced_off = false;
      // After the line whose key found the server, not over it.
      speak_queued(text, SPEECH_LEVEL_TEXT);
    } else {
      speech_server_away();
      // Handing the text to speech would try the server again: the broadcast only.
      speech_broadcast(text, SPEECH_LEVEL_TEXT);
    }
    // Shown on the result row; it is heard as said above, not as results are.
    show_result(text, ResultVoice::SILENT);
  }
}

void reset_speech_notice() { notice() = NoticeState{}; }
