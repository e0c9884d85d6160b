#include "screenkit/auto_reading.h"

#include "console/keyboard.h"
#include "screenkit/clock_row.h"
#include "screenkit/key_panel.h"
#include "screenkit/speech_notice.h"
#include "speech/speech.h"
#include "text/sjis.h"

uint8_t g_autoReading = 0;

namespace {

// How long one look at the keyboard sleeps before the clock is drawn again: short enough
// for a current clock, long enough that an idle viewer costs no CPU.
constexpr int IDLE_WAIT_MS = 100;

// The reading ran out at the end of the log and its last line is still being heard.
bool g_runningOut = false;

// Waits for the line being spoken to end, for as long as it takes, keeping the clock
// current. A key ends the wait at once and is returned, so it acts on the line that was
// being spoken; 0 when the line has been spoken, or when the server went away (automatic
// reading has stopped then).
KeyCode wait_for_line_spoken() {
  for (;;) {
    const SpeechProgress progress = speech_wait_spoken(IDLE_WAIT_MS);
    if (progress == SpeechProgress::LOST) speech_server_away();
    if (progress != SpeechProgress::SPEAKING) break;
    update_clock();
    follow_speech_server();
    if (g_autoReading == 0) return 0;
  }
  return poll_key();
}

}  // namespace

KeyCode key_while_reading(KeyCode key, WhileReading effect) {
  switch (effect) {
    case WhileReading::ACTS: return key;
    case WhileReading::STOPS: set_auto_reading(false); return key;
    case WhileReading::HALTS: return KEY_AUTO_STOP;
    case WhileReading::HALTS_HERE:
      set_auto_reading(false);
      speak_result(SJ("読み上げ停止").c_str(), SPEECH_LEVEL_TEXT);
      return KEY_AUTO_STOP;
    case WhileReading::IGNORED: break;
  }
  // A function key dropped has done nothing, so its field keeps its look.
  if (const int field = field_flipped_by_last_key()) flip_field(field);
  return 0;
}

void set_auto_reading(bool on) {
  const bool was = g_autoReading != 0;
  g_autoReading = on ? 1 : 0;
  g_runningOut = false;
  if (was && !on) speech_silence();
}

void let_auto_reading_run_out() {
  if (g_autoReading != 0) g_runningOut = true;
  g_autoReading = 0;
}

KeyCode wait_for_key_or_line(bool& reading) {
  for (;;) {
    update_clock();
    follow_speech_server();
    if (g_autoReading == 0) reading = false;
    const KeyCode key = poll_key();
    if (key != 0) return key;
    if (reading) {
      const KeyCode spoken = wait_for_line_spoken();
      if (spoken != 0 || g_autoReading != 0) return spoken;
      reading = false;
      continue;
    }
    key_waiting(IDLE_WAIT_MS);
  }
}

void auto_reading_key_came() {
  if (!g_runningOut) return;
  g_runningOut = false;
  speech_silence();
}

void reset_auto_reading() {
  g_autoReading = 0;
  g_runningOut = false;
}
