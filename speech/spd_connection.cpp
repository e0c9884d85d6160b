#include "speech/spd_connection.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

#include "speech/spd_library.h"

namespace {

// How long starting a server may take: the start command to end, then its socket to
// accept a connection.
constexpr int SPAWN_WAIT_MS = 10000;
constexpr int SPAWN_POLL_MS = 20;

const char* server_command() {
  const char* command = std::getenv("SPEECHD_CMD");
  return command && *command ? command : "/usr/bin/speech-dispatcher";
}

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

// Starts a server as libspeechd would (the command with --spawn), with its standard
// streams on /dev/null: the child's own descriptors are set when it starts, so nothing of
// the viewer's, whose screen another thread is drawing, is ever pointed elsewhere. Waits
// for the command to end (a server that goes to the background does so once it is set
// up) and then for the socket to accept, each within SPAWN_WAIT_MS.
bool start_server(const char* socket_path, std::string* error) {
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The server starts with no signal blocked, whatever this thread blocks.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  const std::string command = server_command();
  char spawn_flag[] = "--spawn";
  char* argv[] = {const_cast<char*>(command.c_str()), spawn_flag, nullptr};
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, command.c_str(), &files, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  if (failed != 0) {
    *error = "cannot start " + command;
    return false;
  }
  int waited = 0;
  int status = 0;
  while (waited < SPAWN_WAIT_MS && waitpid(pid, &status, WNOHANG) == 0) {
    usleep(SPAWN_POLL_MS * 1000);
    waited += SPAWN_POLL_MS;
  }
  for (waited = 0; waited < SPAWN_WAIT_MS; waited += SPAWN_POLL_MS) {
    if (socket_accepts(socket_path)) return true;
    usleep(SPAWN_POLL_MS * 1000);
  }
  *error = command + " started no server at " + socket_path;
  return false;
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
    const char* command = server_command();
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
  // A server that is not running is started here rather than by libspeechd, so that what
  // it prints goes nowhere without the viewer's own output being redirected meanwhile.
  if (address->method == SPD_METHOD_UNIX_SOCKET && address->unix_socket_name &&
      !socket_accepts(address->unix_socket_name) &&
      !start_server(address->unix_socket_name, error)) {
    spd_library().free_address(address);
    return nullptr;
  }
  SPDConnection* conn =
      spd_library().open2("tanlog", "main", nullptr, SPD_MODE_THREADED, address, 0, &err);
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
  // An absent value sends nothing, while a present 0 is sent; a rate of 150 goes out as 100.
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
