/*
 * Filters texts by the priority and category bits of their level; speak() passes the accepted ones
 * to vdm_say and then speech_broadcast, whose bodies are empty.
 */
#include "reading/speech.h"

uint16_t g_speechCategories = 0xFFFF;
int g_vdmState = -1;
uint8_t g_vdmSavedMode = 0;
const char g_speechSenderId[14] = "\x83\x5E\x83\x93\x83\x8D\x83\x4F\x83\x72\x83\x85";

int vdm_present() {
  if (g_vdmState < 0) g_vdmState = 0;
  return g_vdmState;
}

bool speech_wanted(SpeechLevel level) {
  int p = level & 0x0F;
  if (p < SPEECH_MIN_PRIORITY) return false;
  if (p >= SPEECH_SURE_PRIORITY) return true;
  // Priorities 1 to 3 need a shared category bit: level 0x11 passes while 0x10 is set in
  // g_speechCategories, and 0x01 fails under any mask.
  return (level & 0xFFF0 & g_speechCategories) != 0;
}

void speak(const char* text, SpeechLevel level) {
  if (!speech_wanted(level)) return;
  vdm_say(text);
  speech_broadcast(text, level);
}

void vdm_say(const char*) {}
void speech_broadcast(const char*, SpeechLevel) {}
void vdm_attach() { vdm_present(); }
void vdm_detach() {}
