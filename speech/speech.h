// Speech output: the viewer's one connection to speech.
//
// speak() hands a Shift-JIS text to the speech driver when the level filter lets it pass,
// and offers it to the broadcast channel (TANLOG_SPEECH_BROADCAST) as well. The driver is
// chosen once per run, at the first vdm_present() (in practice vdm_attach() at start-up),
// from TANLOG_SPEECH: auto (the default), spd, none or log:PATH; a driver in use counts as
// resident.
//
// A new text interrupts the one being spoken, so that each move is heard at once. During
// automatic reading (speech_set_auto_reading(true)) a text is taken only once the previous
// one has been spoken; while vdm_say() waits for that it watches the keyboard through the
// hook set with speech_set_key_watch(), and a key ends the wait at once (the key is left
// for the screen to read) and the new text then interrupts the old one.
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
// Start-up: reads the driver's mode into g_vdmSavedMode and sets it for the run (bit 4
// set, bit 0 cleared).
void vdm_attach();
// End of the run: gives the driver the mode found at attach and closes it; later texts
// go to the broadcast only.
void vdm_detach();

// Like speak(), but the text follows the one being spoken instead of interrupting it, and
// is never waited for: for a text that continues the same announcement (a title after its
// label "たいとる:"). The next text handed to speech, the first line of the message
// announced, follows the announcement too; every later one interrupts again.
void speak_after(const char* text, SpeechLevel level);
// Stops the text being spoken and drops what is queued.
void speech_silence();

// A key-watch hook: true when a key is waiting (the key is NOT taken), waiting at most
// timeout_ms for one. The program sets the keyboard's key_waiting() here at start-up;
// without a hook the wait of automatic reading cannot be cut short by a key.
using SpeechKeyWatch = bool (*)(int timeout_ms);
void speech_set_key_watch(SpeechKeyWatch watch);

// Automatic reading on or off, as the viewer's own flag says (the key panel keeps the two
// in step). Switching it off stops the text being spoken (the user has stopped the reading).
void speech_set_auto_reading(bool on);
bool speech_auto_reading();

// Closes the driver without touching its mode and forgets every choice (driver, broadcast
// path, hook, automatic reading), so the next call chooses again from the environment.
// For tests.
void speech_reset();
