// The speech drivers behind speak(): speech-dispatcher, the recording driver, or none.
//
// A driver takes Shift-JIS texts and keeps a mode byte that the viewer reads at start-up,
// changes for its run and gives back at the end. A driver opened by open_speech_driver()
// is in use (resident) until it is destroyed; destroying it closes its connection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "speech/speech.h"  // SpeechKeyWatch, SpeechVoice

// The mode byte a driver has when it is opened, before the viewer changes it.
constexpr uint8_t SPEECH_DRIVER_FIRST_MODE = 0x01;

enum class SpeechWait {
  SPOKEN,    // nothing of ours is being spoken any more (or there never was anything)
  KEY,       // the key watch reported a key
  TIMEOUT,   // no end came within the limit, from a server that has never reported one
  SPEAKING,  // still speaking when the time asked for ran out
  LOST,      // the connection to the server is lost: nothing more will be heard of it
};

class SpeechDriver {
 public:
  virtual ~SpeechDriver() = default;
  // Hands one text over. With `interrupt` the text being spoken and everything queued
  // are dropped first; without it the text waits behind them.
  virtual void say(std::string_view sjis, bool interrupt) = 0;
  // Drops the text being spoken and everything queued.
  virtual void silence() = 0;
  // Returns when the texts handed over have been spoken, when `watch` (may be null)
  // reports a key, when the server is lost, after a limit that grows with the length of
  // the texts waited for (only while the server has never reported an end), or SPEAKING
  // after max_ms. Drivers that do not speak return SPOKEN at once.
  virtual SpeechWait wait_spoken(SpeechKeyWatch watch, int max_ms) = 0;
  // How to speak from now on (drivers that do not speak ignore it).
  virtual void set_voice(const SpeechVoice&) {}
  // The oldest change of the server's state not yet taken (drivers without a server:
  // always NONE).
  virtual SpeechEvent take_event() { return SpeechEvent::NONE; }
  virtual uint8_t mode() const = 0;
  virtual void set_mode(uint8_t mode) = 0;
};

// Opens the driver named by a TANLOG_SPEECH value, speaking with `voice`: "auto" (also
// empty or unknown words): speech-dispatcher when a server listens or can be started,
// else none, silently; "spd": speech-dispatcher in any case (a server that does not
// answer at the start is reported in one line on standard error, and tried again
// later); "none"; "log:PATH": the recording driver. Words are compared without case.
// Null means no driver.
std::unique_ptr<SpeechDriver> open_speech_driver(std::string_view choice,
                                                 const SpeechVoice& voice = SpeechVoice{});

// The text as it goes out of the program: UTF-8, every byte below 20h turned into a space,
// so that one text is always one line and never a control sequence.
std::string speech_text_utf8(std::string_view sjis);
