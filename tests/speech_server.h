// A speech-dispatcher server of the tests' own: private configuration, socket, logs and
// home, audio into ALSA's null device (no sound card, no sound server, no D-Bus needed),
// logging at its most detailed so that every command and text it receives is in its log.
// It runs in its own process group, which is ended with it.
//
// Three output modules: espeak-ng; "phonemes", a generic module that hands each text to
// the stock voice as `espeak-ng -v ja -x -q` and writes what it would say, one line a text
// (text<TAB>phonemes), so that a test hears what espeak makes of a text; and "paced", a
// generic module whose command takes time
// in proportion to the text, as a real voice does (PACED_MS_PER_CHARACTER unless
// set_pace() chose another), and writes
// one line when it starts and one when it has spoken to the end, so that a test sees what
// was heard and what was cut:
//   start<TAB>RATE PITCH VOLUME VOICE LANGUAGE<TAB>text
//   end<TAB>text
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

#include "tests/test_support.h"

constexpr int PACED_MS_PER_CHARACTER = 150;

enum class SpeechModule { ESPEAK, PACED, PHONEMES };

class SpeechServer {
 public:
  SpeechServer() = default;
  ~SpeechServer() { stop(); }
  SpeechServer(const SpeechServer&) = delete;
  SpeechServer& operator=(const SpeechServer&) = delete;

  // False (with the reason) when the server cannot be started; "speech-dispatcher is not
  // installed" when it is not there at all. May be called again after stop() or
  // kill_now(): the server starts on the same socket with a new log.
  bool start(std::string* why, SpeechModule default_module = SpeechModule::ESPEAK);
  void stop();
  // Ends the server and its modules at once, as a crash would.
  void kill_now();
  // Stops the server and its modules (SIGSTOP), as a hung server; resume() lets them go on.
  void pause();
  void resume();
  // How long the paced module takes per character from its next text on.
  void set_pace(int ms_per_character);
  // After start(): a command that starts this server again on demand (for SPEECHD_CMD:
  // it starts the server in the background and returns once it is ready). A server it
  // started is ended by stop() and kill_now() too.
  std::string on_demand_command();

  std::string address() const { return "unix_socket:" + socket_; }
  // The server's process (also its process group), -1 when it is not running.
  pid_t pid() const { return pid_; }
  const std::string& socket_path() const { return socket_; }
  std::string log() const;
  // Waits for `needle` in the server's log after byte `from`; its position, or npos.
  size_t wait_for(const std::string& needle, size_t from = 0) const;

  // What the paced module has spoken, and a wait for `needle` in it (as wait_for).
  std::string paced_log() const;
  // What the phonemes module was handed and what espeak-ng made of it, one
  // text<TAB>phonemes line each.
  std::string phoneme_log() const;
  size_t wait_for_phonemes(const std::string& needle, size_t from = 0) const;
  size_t wait_for_paced(const std::string& needle, size_t from = 0, int timeout_ms = 20000) const;

 private:
  ScratchDir dir_;
  std::string socket_;
  pid_t pid_ = -1;
  std::vector<std::string> args_;  // the server's command line and environment at start()
  std::vector<std::string> env_;
  bool on_demand_ = false;
  pid_t spawned_ = -1;  // a server the on-demand command started
  void adopt_on_demand_server();
  void end_spawned(int sig);
};

// A relay between clients and a server that passes everything except the server's event
// lines (7xx: begin, end, cancel...), so that the clients see a server that never
// reports the end of a text. Listens on its own socket; relays in a thread of its own
// until destroyed.
class EventDroppingRelay {
 public:
  explicit EventDroppingRelay(const std::string& server_socket);
  ~EventDroppingRelay();
  EventDroppingRelay(const EventDroppingRelay&) = delete;
  EventDroppingRelay& operator=(const EventDroppingRelay&) = delete;

  bool listening() const { return listen_fd_ >= 0; }
  std::string address() const { return "unix_socket:" + socket_; }

 private:
  void relay();
  ScratchDir dir_;
  std::string server_socket_;
  std::string socket_;
  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::thread thread_;
};

// The message tests skip with rather than fail on.
inline const char* SPEECH_SERVER_MISSING = "speech-dispatcher is not installed";

// Starts `server` with `module` as its default output module in a test, or ends the test:
// skipped when speech-dispatcher is not installed, failed with the reason otherwise.
#define START_SPEECH_SERVER_OR_SKIP(server, module)                      \
  do {                                                                   \
    std::string start_why;                                               \
    if (!(server).start(&start_why, (module))) {                         \
      if (start_why == SPEECH_SERVER_MISSING) GTEST_SKIP() << start_why; \
      FAIL() << start_why;                                               \
    }                                                                    \
  } while (0)
