#include "speech/speech.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "speech/speech_broadcast.h"
#include "speech/speech_driver.h"
#include "speech/speech_spd.h"

uint16_t g_speechCategories = 0xFFFF;
// -1 means not tried yet, 0 that no driver opened, 1 that one did. It stays 1 after vdm_detach, so
// callers test the driver as well.
int g_vdmState = -1;
uint8_t g_vdmSavedMode = 0;

namespace {

// The driver in use and what the program told speech; lives for the run, like a
// resident driver.
struct SpeechRun {
  std::unique_ptr<SpeechDriver> driver;
  bool attached = false;
  bool broadcast_known = false;
  std::string broadcast_path;
  SpeechKeyWatch key_watch = nullptr;
  SpeechVoice voice;
  // An announcement (a title after its label) was just handed over: the next text, the
  // first line of the message it announces, follows it instead of cutting it off.
  bool announcing = false;
  // A result was handed over since the last key: later texts follow it.
  bool result_standing = false;
  // What was last said: the text that cut what came before, and those that followed it.
  std::vector<std::string> last_said;
};

SpeechRun& run() {
  static SpeechRun r;
  return r;
}

// Keeps `text`, handed to the driver, among what was last said: the start of it when it
// cut what came before. Only what the driver is given is kept, as vdm_say() does: without
// a driver no text cuts, and the list would grow for the whole run.
void remember_said(const char* text, bool cut) {
  std::vector<std::string>& said = run().last_said;
  if (cut) said.clear();
  said.emplace_back(text ? text : "");
}

const char* env_or(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

}  // namespace

int vdm_present() {
  if (g_vdmState < 0) {
    run().driver = open_speech_driver(env_or("TANLOG_SPEECH", "auto"), run().voice);
    g_vdmState = run().driver ? 1 : 0;
  }
  return g_vdmState;
}

// The low four bits are the priority, the twelve above them the categories: 0x0123 has priority 3
// and categories 0x0120. Between the two limits one enabled category bit is enough, and a level
// without any is not spoken.
bool speech_wanted(SpeechLevel level) {
  int p = level & 0x0F;
  if (p < SPEECH_MIN_PRIORITY) return false;
  if (p >= SPEECH_SURE_PRIORITY) return true;
  return (level & 0xFFF0 & g_speechCategories) != 0;
}

void speak(const char* text, SpeechLevel level) {
  if (!speech_wanted(level)) return;
  vdm_say(text);
  speech_broadcast(text, level);
}

void speak_after(const char* text, SpeechLevel level) {
  if (!speech_wanted(level)) return;
  if (vdm_present() && run().driver) {
    run().driver->say(text ? text : "", false);
    run().announcing = true;
    remember_said(text, false);
  }
  speech_broadcast(text, level);
}

void speak_queued(const char* text, SpeechLevel level) {
  if (!speech_wanted(level)) return;
  if (vdm_present() && run().driver) {
    run().driver->say(text ? text : "", false);
    remember_said(text, false);
  }
  speech_broadcast(text, level);
}

void vdm_say(const char* text) {
  if (!vdm_present() || !run().driver) return;
  SpeechRun& r = run();
  const bool interrupt = !r.announcing && !r.result_standing;
  r.announcing = false;
  remember_said(text, interrupt);
  r.driver->say(text ? text : "", interrupt);
}

void speak_result(const char* text, SpeechLevel level) {
  if (!speech_wanted(level)) return;
  run().announcing = false;
  run().result_standing = false;
  speak(text, level);
  run().result_standing = true;
}

void speech_repeat() {
  const std::vector<std::string> said = run().last_said;
  if (said.empty()) return;
  speech_key_came();
  speak(said.front().c_str(), SPEECH_LEVEL_TEXT);
  for (size_t i = 1; i < said.size(); ++i) speak_after(said[i].c_str(), SPEECH_LEVEL_TEXT);
}

void speech_key_came() {
  run().announcing = false;
  run().result_standing = false;
}

void speech_broadcast(const char* text, SpeechLevel level) {
  SpeechRun& r = run();
  if (!r.broadcast_known) {
    r.broadcast_path = env_or("TANLOG_SPEECH_BROADCAST", "");
    r.broadcast_known = true;
  }
  if (!r.broadcast_path.empty()) broadcast_line(r.broadcast_path, text ? text : "", level);
}

void vdm_attach() {
  if (!vdm_present() || !run().driver) return;
  g_vdmSavedMode = run().driver->mode();
  // A saved mode of 0x03 becomes 0x12 here, and vdm_detach puts 0x03 back.
  run().driver->set_mode(static_cast<uint8_t>((g_vdmSavedMode | 0x10) & ~0x01));
  run().attached = true;
}

void vdm_detach() {
  SpeechRun& r = run();
  if (!r.driver) return;
  // Silencing and restoring the mode both need the driver, so it is released last.
  r.driver->silence();
  if (r.attached) r.driver->set_mode(g_vdmSavedMode);
  r.attached = false;
  r.driver.reset();
}

void speech_cancel_at_exit() { cancel_speech_at_exit(); }

SpeechEvent speech_take_event() {
  SpeechRun& r = run();
  return r.driver ? r.driver->take_event() : SpeechEvent::NONE;
}

void speech_silence() {
  run().announcing = false;
  run().result_standing = false;
  if (run().driver) run().driver->silence();
}

void speech_set_key_watch(SpeechKeyWatch watch) { run().key_watch = watch; }

SpeechProgress speech_wait_spoken(int timeout_ms) {
  SpeechRun& r = run();
  // Without a driver there is nothing to wait for, so the caller can move on at once.
  if (!r.driver) return SpeechProgress::SPOKEN;
  switch (r.driver->wait_spoken(r.key_watch, timeout_ms)) {
    case SpeechWait::KEY: return SpeechProgress::KEY;
    case SpeechWait::SPEAKING: return SpeechProgress::SPEAKING;
    case SpeechWait::LOST: return SpeechProgress::LOST;
    case SpeechWait::SPOKEN:
    case SpeechWait::TIMEOUT: break;
  }
  return SpeechProgress::SPOKEN;
}

void speech_set_voice(const SpeechVoice& voice) {
  // Kept even without a driver, so that vdm_present opens one with this voice.
  run().voice = voice;
  if (run().driver) run().driver->set_voice(voice);
}

void speech_reset() {
  // This destroys the old driver without silencing it or restoring its mode; vdm_detach does both.
  run() = SpeechRun();
  g_vdmState = -1;
  g_vdmSavedMode = 0;
}
