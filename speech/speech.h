// Speech output: the viewer's one connection to speech.
//
// speak() hands a Shift-JIS text to the speech driver when the level filter lets it pass,
// and offers it to the broadcast channel (TANLOG_SPEECH_BROADCAST) as well. The driver is
// chosen once per run, at the first vdm_present() (in practice vdm_attach() at start-up),
// from TANLOG_SPEECH: auto (the default), spd, none or log:PATH; a driver in use counts as
// resident.
//
// A new text interrupts the one being spoken, so that each move is heard at once. During
// automatic reading the reader waits with speech_wait_spoken() for a line to be spoken
// before it hands over the next; the wait watches the keyboard through the hook set with
// speech_set_key_watch(), and a key ends it at once (the key is left for the screen to
// read), so that the key acts on the line that was being spoken and nothing more is
// handed over first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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
// End of the run: stops what is being spoken, gives the driver the mode found at attach
// and closes it; later texts go to the broadcast only.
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

enum class SpeechProgress {
  SPOKEN,    // what was handed over has been spoken (or there is no driver that speaks)
  KEY,       // a key is waiting; it has not been taken
  SPEAKING,  // still speaking after timeout_ms
};
// Waits at most timeout_ms for the texts handed over to be spoken, watching the keyboard.
// A driver that does not answer within a limit that grows with the text counts as done.
SpeechProgress speech_wait_spoken(int timeout_ms);

// How speech-dispatcher is to speak: rate, pitch and volume from -100 to 100 (unset: the
// server's own), a voice name and an output module ("" : the server's), the language.
// The settings layer reads them from the definition file and passes them here.
struct SpeechVoice {
  std::optional<int> rate;
  std::optional<int> pitch;
  std::optional<int> volume;
  std::string voice;
  std::string module;
  std::string language = "ja";
};
// Takes the voice for the driver: now when it is connected, else when it connects.
void speech_set_voice(const SpeechVoice& voice);

// Closes the driver without touching its mode and forgets every choice (driver, broadcast
// path, hook, automatic reading, voice), so the next call chooses again from the
// environment.
// For tests.
void speech_reset();
