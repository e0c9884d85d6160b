#include "speech/spd_connection.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>
#include <sys/un.h>

#include "speech/spd_library.h"

namespace {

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

bool socket_accepts(const char* path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path);
  const bool accepted = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return accepted;
}

}  // namespace

bool spd_server_may_answer(std::string* error) {
  if (!load_spd_library(error)) return false;
  char* err = nullptr;
  SPDConnectionAddress* address = spd_library().get_default_address(&err);
  std::free(err);
  if (!address) {
    if (error) *error = "no speech-dispatcher address";
    return false;
  }
  bool may = true;
  if (address->method == SPD_METHOD_UNIX_SOCKET && address->unix_socket_name &&
      !socket_accepts(address->unix_socket_name)) {
    const char* command = std::getenv("SPEECHD_CMD");
    if (!command || !*command) command = "/usr/bin/speech-dispatcher";
    if (access(command, X_OK) != 0) {
      may = false;
      if (error)
        *error = std::string("no server at ") + address->unix_socket_name + " and no " + command;
    }
  }
  spd_library().free_address(address);
  return may;
}

SPDConnection* open_spd_connection(const SpeechVoice& voice, SPDCallback on_finished,
                                   bool* notified, std::string* error) {
  if (!spd_server_may_answer(error)) return nullptr;
  char* err = nullptr;
  SPDConnectionAddress* address = spd_library().get_default_address(&err);
  if (!address) {
    *error = err ? err : "no speech-dispatcher address";
    std::free(err);
    return nullptr;
  }
  SPDConnection* conn;
  {
    QuietStdio quiet;
    conn = spd_library().open2("tanlog", "main", nullptr, SPD_MODE_THREADED, address, 1, &err);
  }
  spd_library().free_address(address);
  if (!conn) {
    *error = err ? err : "cannot connect";
    std::free(err);
    return nullptr;
  }
  std::free(err);
  conn->callback_end = on_finished;
  conn->callback_cancel = on_finished;
  *notified = spd_library().set_notification_on(conn, SPD_END) == 0 &&
              spd_library().set_notification_on(conn, SPD_CANCEL) == 0;
  apply_spd_voice(conn, voice);
  return conn;
}

void apply_spd_voice(SPDConnection* conn, const SpeechVoice& voice) {
  if (!voice.module.empty()) spd_library().set_output_module(conn, voice.module.c_str());
  spd_library().set_language(conn, voice.language.empty() ? "ja" : voice.language.c_str());
  if (!voice.voice.empty()) spd_library().set_synthesis_voice(conn, voice.voice.c_str());
  if (voice.rate) spd_library().set_voice_rate(conn, speech_range(*voice.rate));
  if (voice.pitch) spd_library().set_voice_pitch(conn, speech_range(*voice.pitch));
  if (voice.volume) spd_library().set_volume(conn, speech_range(*voice.volume));
}

SPDPriority spd_priority(SpeechPriority priority) {
  switch (priority) {
    case SpeechPriority::TEXT: return SPD_TEXT;
    case SpeechPriority::IMPORTANT: return SPD_IMPORTANT;
    case SpeechPriority::MESSAGE: break;
  }
  return SPD_MESSAGE;
}

std::string spd_output_module(SPDConnection* conn, const SpeechVoice& voice) {
  if (!voice.module.empty()) return voice.module;
  char* module = spd_library().get_output_module(conn);
  std::string name = module ? module : "";
  std::free(module);
  return name;
}
