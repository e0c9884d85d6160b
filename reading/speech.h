// Speech output: the viewer's one connection to speech.
//
// speak() hands a Shift-JIS text to the speech driver when the level filter lets it pass,
// and offers it to the broadcast channel as well. The driver is chosen once per run from
// TANLOG_SPEECH (auto, spd, none, log:PATH); a driver in use counts as resident.
#pragma once

#include <cstdint>

using SpeechLevel = uint16_t;  // bits 0-3 priority, bits 4-15 category bits

constexpr int SPEECH_MIN_PRIORITY = 1;
constexpr int SPEECH_SURE_PRIORITY = 4;
constexpr SpeechLevel SPEECH_LEVEL_TEXT = 0x11;
extern uint16_t g_speechCategories;  // FFFFh

extern int g_vdmState;             // -1 until tested, then 1 resident or 0 not
extern uint8_t g_vdmSavedMode;     // the driver's mode byte found at attach
extern const char g_speechSenderId[14];  // 12 bytes of Shift-JIS text and a zero word

// 1 when a speech driver is in use; the first call chooses it, later calls answer at once.
int vdm_present();
bool speech_wanted(SpeechLevel level);
void speak(const char* text, SpeechLevel level);
void vdm_say(const char* text);
void speech_broadcast(const char* text, SpeechLevel level);
void vdm_attach();
void vdm_detach();
