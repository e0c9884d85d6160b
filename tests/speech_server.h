// A speech-dispatcher server of the tests' own: private configuration, socket, logs and
// home, audio into ALSA's null device (no sound card, no sound server, no D-Bus needed),
// logging at its most detailed so that every command and text it receives is in its log.
// It runs in its own process group, which is ended with it.
//
// Two output modules: espeak-ng, and "paced", a generic module whose command takes time
// in proportion to the text, as a real voice does (PACED_MS_PER_CHARACTER), and writes
// one line when it starts and one when it has spoken to the end, so that a test sees what
// was heard and what was cut:
//   start<TAB>RATE PITCH VOLUME VOICE LANGUAGE<TAB>text
//   end<TAB>text
#pragma once

#include <string>
#include <sys/types.h>

#include "tests/test_support.h"

constexpr int PACED_MS_PER_CHARACTER = 150;

enum class SpeechModule { ESPEAK, PACED };

class SpeechServer {
 public:
  SpeechServer() = default;
  ~SpeechServer() { stop(); }
  SpeechServer(const SpeechServer&) = delete;
  SpeechServer& operator=(const SpeechServer&) = delete;

  // False (with the reason) when the server cannot be started; "speech-dispatcher is not
  // installed" when it is not there at all.
  bool start(std::string* why, SpeechModule default_module = SpeechModule::ESPEAK);
  void stop();
  // Ends the server and its modules at once, as a crash would.
  void kill_now();

  std::string address() const { return "unix_socket:" + socket_; }
  // The server's process (also its process group), -1 when it is not running.
  pid_t pid() const { return pid_; }
  std::string log() const;
  // Waits for `needle` in the server's log after byte `from`; its position, or npos.
  size_t wait_for(const std::string& needle, size_t from = 0) const;

  // What the paced module has spoken, and a wait for `needle` in it (as wait_for).
  std::string paced_log() const;
  size_t wait_for_paced(const std::string& needle, size_t from = 0, int timeout_ms = 20000) const;

 private:
  ScratchDir dir_;
  std::string socket_;
  pid_t pid_ = -1;
};

// The message tests skip with rather than fail on.
inline const char* SPEECH_SERVER_MISSING = "speech-dispatcher is not installed";
