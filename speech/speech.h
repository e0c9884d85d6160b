// Speech output: the viewer's one connection to speech.
//
// speak() hands a Shift-JIS text to the speech driver when the level filter lets it pass,
// and offers it to the broadcast channel (TANLOG_SPEECH_BROADCAST) as well. The driver is
// chosen once per run, at the first vdm_present() (in practice vdm_attach() at start-up),
// from TANLOG_SPEECH: auto (the default), spd, none or log:PATH; a driver in use counts as
// resident.
//
// A new text interrupts the one being spoken, so that each move is heard at once. No call
// here waits on a speech server: texts and cancels are handed to the driver, which talks
// to the server on its own. During automatic reading the reader waits with
// speech_wait_spoken() for a line to be spoken before it hands over the next; the wait
// watches the keyboard through the hook set with speech_set_key_watch(), and a key ends
// it at once (the key is left for the screen to read), so that the key acts on the line
// that was being spoken and nothing more is handed over first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "readings/speech_readings.h"  // ReadingsMode

using SpeechLevel = uint16_t;  // bits 0-3 priority, bits 4-15 category bits

constexpr int SPEECH_MIN_PRIORITY = 1;
constexpr int SPEECH_SURE_PRIORITY = 4;
constexpr SpeechLevel SPEECH_LEVEL_TEXT = 0x11;
extern uint16_t g_speechCategories;  // FFFFh

extern int g_vdmState;          // -1 until tested, then 1 resident or 0 not
extern uint8_t g_vdmSavedMode;  // the driver's mode byte found at attach

// 1 when a speech driver is in use; the first call chooses it, later calls answer at once.
int vdm_present();
bool speech_wanted(SpeechLevel level);
void speak(const char* text, SpeechLevel level);
void vdm_say(const char* text);
void speech_broadcast(const char* text, SpeechLevel level);
// Start-up: reads the driver's mode into g_vdmSavedMode and sets it for the run (bit 4
// set, bit 0 cleared).
void vdm_attach();
// End of the run: stops what is being spoken and cancels what the viewer queued on the
// server, gives the driver the mode found at attach and closes it, waiting at most half a
// second for a server that does not answer; later texts go to the broadcast only.
void vdm_detach();
// The same cancel for the exit path after a signal: writes it straight to the server's
// connection, without a lock, waiting at most a few hundred milliseconds. Safe inside a
// signal handler and from any thread; a second call does nothing. The viewer calls it from
// its termination cleanup (shell/termination.h), after the terminal is given back.
void speech_cancel_at_exit();

// Like speak(), but the text follows the one being spoken instead of interrupting it, and
// is never waited for: for a text that continues the same announcement (a title after its
// label "たいとる:"). The next text handed to speech, the first line of the message
// announced, follows the announcement too; every later one interrupts again.
void speak_after(const char* text, SpeechLevel level);
// Like speak(), but the text waits behind what is being spoken and queued, and changes
// nothing for the next text, which interrupts as usual: for a notice that must not cut
// the line the user just asked for.
void speak_queued(const char* text, SpeechLevel level);
// Like speak(), for what an action came to: it cuts what is being spoken, and every text
// handed over after it until the next key follows it instead of cutting it, so that a
// result is heard once even when the screen speaks again (the entry under the bar).
void speak_result(const char* text, SpeechLevel level);
// A key has come: the next text cuts whatever is spoken or queued, an announcement or a
// result included. read_key calls it for every key it returns.
void speech_key_came();
// Stops the text being spoken and drops what is queued.
void speech_silence();
// Says again what was last said: the last text that cut what was spoken, and every text
// that followed it, as they went (A on every screen).
void speech_repeat();

// A key-watch hook: true when a key is waiting (the key is NOT taken), waiting at most
// timeout_ms for one. The program sets the keyboard's key_waiting() here at start-up;
// without a hook the wait of automatic reading cannot be cut short by a key.
using SpeechKeyWatch = bool (*)(int timeout_ms);
void speech_set_key_watch(SpeechKeyWatch watch);

enum class SpeechProgress {
  SPOKEN,    // what was handed over has been spoken (or there is no driver that speaks)
  KEY,       // a key is waiting; it has not been taken
  SPEAKING,  // still speaking after timeout_ms
  LOST,      // the speech server has gone away: nothing more will be heard of the text
};
// Waits at most timeout_ms for the texts handed over to be spoken, watching the keyboard.
// A server that reports the ends of texts is waited for as long as the text takes; one
// that has never reported an end counts as done after a limit that grows with the text.
SpeechProgress speech_wait_spoken(int timeout_ms);

// Changes of the speech server's state, oldest first, each reported once:
enum class SpeechEvent {
  NONE,         // nothing new
  ABSENT,       // no server answered at the start of the run
  LOST,         // the server went away (stopped answering by closing the connection)
  BACK,         // a server answers again: the next text handed over after ABSENT or LOST,
                // or one started on demand, opened a new connection
  NO_READINGS,  // the voice reads no kanji, and MeCab, its dictionary or kanjidic is
                // missing: texts go on without readings (told once a run)
};
// Takes the oldest change not yet taken; cheap enough to call on every look at the
// keyboard. While the server is away, every text handed over tries a new connection.
SpeechEvent speech_take_event();

// The priority of the viewer's texts on the server: "text" lets a screen reader's own
// messages go first, "important" is never cut by anyone else; "message" is the default.
enum class SpeechPriority { TEXT, MESSAGE, IMPORTANT };

// How speech-dispatcher is to speak: rate, pitch and volume from -100 to 100 (unset: the
// server's own), a voice name and an output module ("" : the server's), the language and
// the priority; whether texts are given their kana readings for a voice that reads no
// kanji (readings/speech_readings.h), and whether a character of the character mode is
// described or said plainly. The settings layer reads them from the definition file and
// passes them here.
struct SpeechVoice {
  std::optional<int> rate;
  std::optional<int> pitch;
  std::optional<int> volume;
  std::string voice;
  std::string module;
  std::string language = "ja";
  SpeechPriority priority = SpeechPriority::MESSAGE;
  ReadingsMode readings = ReadingsMode::AUTO;
  bool char_detail = true;
};
// Takes the voice for the driver: now when it is connected, else when it connects.
void speech_set_voice(const SpeechVoice& voice);

// Closes the driver without touching its mode and forgets every choice (driver, broadcast
// path, hook, voice), so the next call chooses again from the
// environment.
// For tests.
void speech_reset();
