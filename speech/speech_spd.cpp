#include "speech/speech_spd.h"

#include <fcntl.h>
#include <libspeechd.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "speech/speech_line_file.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long wait_spoken() polls between looks at the keyboard.
constexpr std::chrono::milliseconds WAIT_SLICE{15};
// The most a text may take to be spoken before the wait gives up on the server: a fixed
// part and a part per character, generous for the slowest speaking rate.
constexpr std::chrono::milliseconds LIMIT_BASE{3000};
constexpr std::chrono::milliseconds LIMIT_PER_CHAR{250};
constexpr std::chrono::milliseconds LIMIT_MOST{60000};

// libspeechd calls its notification callbacks from its own thread, without a pointer of
// ours, so the one open connection reports into this shared record.
struct SpdEvents {
  std::mutex mutex;
  std::condition_variable changed;
  size_t finished = 0;  // highest message id reported spoken to its end or cancelled
};

SpdEvents& spd_events() {
  static SpdEvents events;
  return events;
}

void on_message_finished(size_t msg_id, size_t, SPDNotificationType) {
  SpdEvents& ev = spd_events();
  {
    std::lock_guard<std::mutex> lock(ev.mutex);
    if (msg_id > ev.finished) ev.finished = msg_id;
  }
  ev.changed.notify_all();
}

size_t count_code_points(const std::string& utf8) {
  size_t n = 0;
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

// True when the text has nothing to speak: only ASCII spaces and ideographic spaces.
bool only_spaces(const std::string& utf8) {
  for (size_t i = 0; i < utf8.size();) {
    if (utf8[i] == ' ') {
      ++i;
    } else if (utf8.compare(i, 3, "\xE3\x80\x80") == 0) {
      i += 3;
    } else {
      return false;
    }
  }
  return true;
}

// Points standard output and standard error at /dev/null while it lives, so that nothing
// libspeechd or a server it starts might print reaches the terminal.
class QuietStdio {
 public:
  QuietStdio() {
    std::fflush(stdout);
    std::fflush(stderr);
    int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_fd < 0) return;
    saved_out_ = fcntl(1, F_DUPFD_CLOEXEC, 3);
    saved_err_ = fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (saved_out_ >= 0) dup2(null_fd, 1);
    if (saved_err_ >= 0) dup2(null_fd, 2);
    close(null_fd);
  }
  ~QuietStdio() {
    std::fflush(stdout);
    std::fflush(stderr);
    if (saved_out_ >= 0) {
      dup2(saved_out_, 1);
      close(saved_out_);
    }
    if (saved_err_ >= 0) {
      dup2(saved_err_, 2);
      close(saved_err_);
    }
  }
  QuietStdio(const QuietStdio&) = delete;
  QuietStdio& operator=(const QuietStdio&) = delete;

 private:
  int saved_out_ = -1;
  int saved_err_ = -1;
};

int speech_range(int value) { return std::clamp(value, -100, 100); }

// The voice as the server takes it: the output module first (voices belong to it), then
// the language, the voice by name, rate, pitch and volume. A refused value changes nothing.
void apply_voice(SPDConnection* conn, const SpeechVoice& voice) {
  SigpipeGuard guard;
  if (!voice.module.empty()) spd_set_output_module(conn, voice.module.c_str());
  spd_set_language(conn, voice.language.empty() ? "ja" : voice.language.c_str());
  if (!voice.voice.empty()) spd_set_synthesis_voice(conn, voice.voice.c_str());
  if (voice.rate) spd_set_voice_rate(conn, speech_range(*voice.rate));
  if (voice.pitch) spd_set_voice_pitch(conn, speech_range(*voice.pitch));
  if (voice.volume) spd_set_volume(conn, speech_range(*voice.volume));
}

class SpdDriver : public SpeechDriver {
 public:
  SpdDriver(SPDConnection* conn, bool notified) : conn_(conn), notified_(notified) {}
  ~SpdDriver() override {
    SigpipeGuard guard;
    spd_close(conn_);
  }

  void say(std::string_view sjis, bool interrupt) override {
    std::string text = speech_text_utf8(sjis);
    SigpipeGuard guard;
    if (interrupt) spd_cancel(conn_);
    size_t chars = count_code_points(text);
    if (chars == 1) {
      // One character is spoken by its name, so that a space or a comma is heard too;
      // the protocol names the space "space".
      bool space = text == " " || text == "\xE3\x80\x80";
      spd_char(conn_, SPD_MESSAGE, space ? "space" : text.c_str());
      return;
    }
    if (only_spaces(text)) return;
    int id = spd_say(conn_, SPD_MESSAGE, text.c_str());
    if (id <= 0 || !notified_) return;
    Clock::time_point now = Clock::now();
    // A text queued behind others may start only when they end.
    Clock::time_point start = interrupt || limit_ < now ? now : limit_;
    limit_ = start + std::min(LIMIT_MOST, LIMIT_BASE + LIMIT_PER_CHAR * static_cast<int>(chars));
    pending_ = static_cast<size_t>(id);
  }

  void silence() override {
    SigpipeGuard guard;
    spd_cancel(conn_);
  }

  SpeechWait wait_spoken(SpeechKeyWatch watch, int max_ms) override {
    SpdEvents& ev = spd_events();
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(max_ms < 0 ? 0 : max_ms);
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(ev.mutex);
        if (ev.changed.wait_for(lock, WAIT_SLICE, [&] { return ev.finished >= pending_; }))
          return SpeechWait::SPOKEN;
      }
      if (watch && watch(0)) return SpeechWait::KEY;
      if (Clock::now() >= limit_ || server_gone()) {
        pending_ = 0;  // given up on: the next wait does not wait for it again
        return SpeechWait::TIMEOUT;
      }
      if (Clock::now() >= until) return SpeechWait::SPEAKING;
    }
  }

  void set_voice(const SpeechVoice& voice) override { apply_voice(conn_, voice); }

  uint8_t mode() const override { return mode_; }
  void set_mode(uint8_t mode) override { mode_ = mode; }

 private:
  // True when the server has closed the connection: then no notification will come.
  // libspeechd's reader thread owns the socket; this only looks, it reads nothing.
  bool server_gone() const {
    pollfd p = {conn_->socket, POLLRDHUP, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
  }

  SPDConnection* conn_;
  bool notified_;             // the server sends END and CANCEL notifications
  size_t pending_ = 0;        // id of the last text handed over and waited for
  Clock::time_point limit_{};  // when waiting for pending_ gives up
  uint8_t mode_ = SPEECH_DRIVER_FIRST_MODE;
};

// False when a connection cannot open: no server is listening on the socket and none
// can be started. Found without asking libspeechd, which would keep a few bytes of each
// failed attempt; inet addresses are left to libspeechd.
bool server_may_answer(const SPDConnectionAddress& address, std::string* error) {
  if (address.method != SPD_METHOD_UNIX_SOCKET || !address.unix_socket_name) return true;
  struct stat st;
  if (stat(address.unix_socket_name, &st) == 0 && S_ISSOCK(st.st_mode)) return true;
  const char* command = std::getenv("SPEECHD_CMD");
  if (!command || !*command) command = "/usr/bin/speech-dispatcher";
  if (access(command, X_OK) == 0) return true;
  if (error)
    *error = std::string("no server at ") + address.unix_socket_name + " and no " + command;
  return false;
}

}  // namespace

std::unique_ptr<SpeechDriver> open_speech_spd(const SpeechVoice& voice, std::string* error) {
  char* err = nullptr;
  SPDConnectionAddress* address = spd_get_default_address(&err);
  if (!address) {
    if (error) *error = err ? err : "no speech-dispatcher address";
    std::free(err);
    return nullptr;
  }
  if (!server_may_answer(*address, error)) {
    SPDConnectionAddress__free(address);
    return nullptr;
  }
  SPDConnection* conn;
  {
    QuietStdio quiet;
    SigpipeGuard guard;
    conn = spd_open2("tanlog", "main", nullptr, SPD_MODE_THREADED, address, 1, &err);
  }
  SPDConnectionAddress__free(address);
  if (!conn) {
    if (error) *error = err ? err : "cannot connect";
    std::free(err);
    return nullptr;
  }
  std::free(err);
  {
    // Message ids count anew on every server.
    std::lock_guard<std::mutex> lock(spd_events().mutex);
    spd_events().finished = 0;
  }
  SigpipeGuard guard;
  conn->callback_end = on_message_finished;
  conn->callback_cancel = on_message_finished;
  bool notified = spd_set_notification_on(conn, SPD_END) == 0 &&
                  spd_set_notification_on(conn, SPD_CANCEL) == 0;
  apply_voice(conn, voice);
  return std::make_unique<SpdDriver>(conn, notified);
}

