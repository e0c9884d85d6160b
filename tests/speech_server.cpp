/*
 * Runs a private speech-dispatcher in a scratch directory, and a relay that can stand between it
 * and its clients. Starting writes scripts and configuration, forks the server into its own
 * process group and polls until its log says it waits for clients; later signals go to that whole
 * group. The modules' scripts append to log files, which are polled for what was spoken. A server
 * launched by the on-demand script is found again through the pid file. The relay is one thread
 * that filters the server's replies line by line.
 */
#include "tests/speech_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Tries the directories of PATH, then /usr/bin and /usr/sbin. The test end > start skips empty
// entries: PATH "/a::/b" gives /a, /b and the two fixed directories. Returns "" when none holds an
// executable of that name.
std::string find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = std::string(path ? path : "") + ":/usr/bin:/usr/sbin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// The paced module's command: logs its start, sleeps for the text's length, logs its end.
// The module ends the command's process group when the text is cut.
std::string paced_script(const std::string& log, const std::string& pace) {
  // The pace file is read anew for each text. Ten characters at 150 ms sleep 10 * 150 / 1000 = 1.5
  // s. A command killed in its sleep never reaches the last printf, so a cut text has no end line.
  return "#!/bin/sh\n"
         "text=\"$1\"\n"
         "ms=$(cat '" +
         pace + "' 2>/dev/null || echo " + std::to_string(PACED_MS_PER_CHARACTER) +
         ")\n"
         "printf 'start\\t%s %s %s %s %s\\t%s\\n' \"$2\" \"$3\" \"$4\" \"$5\" \"$6\" \"$text\" >> "
         "'" +
         log +
         "'\n"
         "chars=$(printf %s \"$text\" | wc -m)\n"
         "sleep $(awk \"BEGIN { print $chars * $ms / 1000 }\")\n"
         "printf 'end\\t%s\\n' \"$text\" >> '" +
         log + "'\n";
}

// The phonemes module's command: what espeak-ng's Japanese voice would say for the text.
std::string phonemes_script(const std::string& log) {
  return "#!/bin/sh\n"
         "text=\"$1\"\n"
         "ph=$(printf %s \"$text\" | espeak-ng -v ja -x -q 2>&1 | tr '\\n' ' ')\n"
         "printf '%s\\t%s\\n' \"$text\" \"$ph\" >> '" +
         log + "'\n";
}

const char* module_name(SpeechModule module) {
  switch (module) {
    case SpeechModule::PACED: return "paced";
    case SpeechModule::PHONEMES: return "phonemes";
    case SpeechModule::ESPEAK: break;
  }
  return "espeak-ng";
}

// A generic module's configuration: `script` is run with the text and the voice's values.
std::string generic_module_conf(const std::string& script) {
  // The order of the variables is a contract with the scripts: the text arrives as $1, and rate,
  // pitch, volume, voice and language as $2 to $6, which the paced script logs in that order.
  return "GenericExecuteSynth \"" + script +
         " \\'$DATA\\' $RATE $PITCH $VOLUME $VOICE $LANGUAGE\"\n"
         "GenericLanguage \"ja\" \"ja\" \"utf-8\"\n"
         "GenericLanguage \"en\" \"en\" \"utf-8\"\n"
         "AddVoice \"ja\" \"FEMALE1\" \"hanako\"\n"
         "AddVoice \"ja\" \"MALE1\" \"taro\"\n"
         "AddVoice \"en\" \"MALE1\" \"bob\"\n"
         "DefaultVoice \"hanako\"\n"
         "GenericRateAdd 0\nGenericRateMultiply 1\n"
         "GenericPitchAdd 0\nGenericPitchMultiply 1\n"
         "GenericVolumeAdd 0\nGenericVolumeMultiply 1\n";
}

}  // namespace

// A restart reuses the same directory, so clients can keep the socket path they hold, and the
// paced and phoneme logs go on growing. An earlier server has to be ended first, because pid_ is
// overwritten.
bool SpeechServer::start(std::string* why, SpeechModule default_module) {
  std::string program = find_program("speech-dispatcher");
  if (program.empty()) {
    *why = SPEECH_SERVER_MISSING;
    return false;
  }
  std::filesystem::create_directories(dir_.file("conf/modules"));
  std::filesystem::create_directories(dir_.file("home"));
  std::filesystem::create_directories(dir_.file("logs"));
  std::filesystem::create_directories(dir_.file("run"));
  const std::string script = dir_.file("paced.sh");
  write_bytes(script, paced_script(dir_.file("paced.log"), dir_.file("pace")));
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  const std::string phonemes = dir_.file("phonemes.sh");
  write_bytes(phonemes, phonemes_script(dir_.file("phonemes.log")));
  std::filesystem::permissions(phonemes, std::filesystem::perms::owner_all);
  write_bytes(dir_.file("conf/speechd.conf"),
              std::string("LogLevel 5\n"
                          "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
                          "AddModule \"paced\" \"sd_generic\" \"paced.conf\"\n"
                          "AddModule \"phonemes\" \"sd_generic\" \"phonemes.conf\"\n"
                          "DefaultModule ") +
                  module_name(default_module) +
                  "\n"
                  "AudioOutputMethod \"alsa\"\n");
  write_bytes(dir_.file("conf/modules/espeak-ng.conf"), "");
  write_bytes(dir_.file("conf/modules/paced.conf"), generic_module_conf(script));
  write_bytes(dir_.file("conf/modules/phonemes.conf"), generic_module_conf(phonemes));
  write_bytes(dir_.file("home/.asoundrc"), "pcm.!default { type null }\n");
  socket_ = dir_.file("run/speechd.sock");
  // Started again after an end: readiness is judged from a fresh log and socket.
  std::filesystem::remove(socket_);
  std::filesystem::remove(dir_.file("logs/speech-dispatcher.log"));
  std::vector<std::string> args = {program, "-s",
                                   "-l",    "5",
                                   "-L",    dir_.file("logs"),
                                   "-C",    dir_.file("conf"),
                                   "-c",    "unix_socket",
                                   "-S",    socket_,
                                   "-t",    "0",
                                   "-P",    dir_.file("run/pid")};
  std::vector<std::string> env = {
      "HOME=" + dir_.file("home"), "XDG_RUNTIME_DIR=" + dir_.file("run"),
      "XDG_CONFIG_HOME=" + dir_.file("home/.config"), "XDG_CACHE_HOME=" + dir_.file("home/.cache")};
  args_ = args;
  env_ = env;
  std::string out = dir_.file("server.out");
  pid_ = fork();
  if (pid_ == 0) {
    setpgid(0, 0);
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    dup2(fd, 2);
    int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    for (std::string& e : env) putenv(e.data());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Parent and child both set the group, because either may run first and a kill(-pid_) must find
  // the group from here on.
  setpgid(pid_, pid_);
  // Ready once the socket is there and the server has finished starting its modules.
  auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      *why = "speech-dispatcher ended at start: " + read_bytes(out).substr(0, 2000);
      return false;
    }
    if (std::filesystem::exists(socket_) && log().find("waiting for clients") != std::string::npos)
      return true;
    std::this_thread::sleep_for(20ms);
  }
  *why = "speech-dispatcher did not start within 30 s";
  // pid_ stays set, so that stop() or the destructor still ends a server that was too slow.
  return false;
}

namespace {

// Inside single quotes the shell takes everything literally except the quote itself, which is
// written as close, escaped quote, reopen: it's becomes 'it'\''s'.
std::string sh_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

// Needs an earlier start(), whose saved arguments and environment go into the script. The script
// deletes the old socket and log so that a line of the previous run cannot pass for readiness,
// then looks for the ready line up to 300 times, 0.05 s apart, about 15 s. setsid gives the server
// its own group, so it can be signalled with its modules.
std::string SpeechServer::on_demand_command() {
  std::string script = "#!/bin/sh\n";
  for (const std::string& e : env_) script += "export " + sh_quote(e) + "\n";
  script += "rm -f " + sh_quote(socket_) + " " + sh_quote(dir_.file("logs/speech-dispatcher.log")) +
            "\nsetsid";
  for (const std::string& a : args_) script += " " + sh_quote(a);
  script += " >" + sh_quote(dir_.file("server.out")) + " 2>&1 </dev/null &\n" +
            "i=0\nwhile [ $i -lt 300 ]; do\n"
            "  grep -q 'waiting for clients' " +
            sh_quote(dir_.file("logs/speech-dispatcher.log")) +
            " 2>/dev/null && exit 0\n  sleep 0.05; i=$((i + 1))\ndone\nexit 1\n";
  const std::string path = dir_.file("on-demand.sh");
  write_bytes(path, script);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  on_demand_ = true;
  return path;
}

// A server started on demand is its own process group; its pid is in the pid file.
void SpeechServer::adopt_on_demand_server() {
  if (pid_ > 0 || !on_demand_) return;
  const std::string pid = read_bytes(dir_.file("run/pid"));
  if (pid.empty()) return;
  const pid_t p = static_cast<pid_t>(std::stol(pid));
  // Numbers up to 1 are refused because end_spawned() negates the pid: kill(0) would signal the
  // test's own group, and kill(-1) every process it may signal. Signal 0 sends nothing and just
  // tells whether the process exists.
  if (p > 1 && kill(p, 0) == 0) spawned_ = p;
}

// A script started this server, so waitpid() cannot watch it and its end is polled with signal 0
// for up to 10 s. SIGCONT lets a stopped process act on SIGTERM, and the last SIGKILL takes what
// is left of the group.
void SpeechServer::end_spawned(int sig) {
  adopt_on_demand_server();
  if (spawned_ <= 0) return;
  kill(-spawned_, SIGCONT);
  kill(-spawned_, sig);
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (kill(spawned_, 0) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  kill(-spawned_, SIGKILL);
  spawned_ = -1;
}

// Waits up to 10 s after SIGTERM before it kills. It may be called again: pid_ is then -1 and the
// call falls through to end_spawned().
void SpeechServer::stop() {
  if (pid_ <= 0) {
    end_spawned(SIGTERM);
    return;
  }
  kill(-pid_, SIGCONT);  // a paused server could not end
  kill(-pid_, SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + 10s;
  int status;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
  kill(-pid_, SIGKILL);  // the modules, should they outlive their server
  pid_ = -1;
}

// SIGKILL also ends a stopped process, so no SIGCONT is needed after pause().
void SpeechServer::kill_now() {
  if (pid_ <= 0) {
    end_spawned(SIGKILL);
    return;
  }
  kill(-pid_, SIGKILL);
  int status;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

void SpeechServer::pause() {
  if (pid_ > 0) kill(-pid_, SIGSTOP);
}

void SpeechServer::resume() {
  if (pid_ > 0) kill(-pid_, SIGCONT);
}

// start() does not touch this file, so a pace set once also holds after a restart.
void SpeechServer::set_pace(int ms_per_character) {
  write_bytes(dir_.file("pace"), std::to_string(ms_per_character) + "\n");
}

std::string SpeechServer::log() const {
  return read_bytes(dir_.file("logs/speech-dispatcher.log"));
}

namespace {

// Waits for `needle` in the file at `path` after byte `from`; its position, or npos once
// `timeout_ms` has run out.
size_t wait_in_file(const std::string& path, const std::string& needle, size_t from,
                    int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // The file is read before the clock is checked, so even a timeout of 0 looks once. The result
    // is where the match begins.
    size_t at = read_bytes(path).find(needle, from);
    if (at != std::string::npos || std::chrono::steady_clock::now() > deadline) return at;
    std::this_thread::sleep_for(20ms);
  }
}

}  // namespace

size_t SpeechServer::wait_for(const std::string& needle, size_t from) const {
  return wait_in_file(dir_.file("logs/speech-dispatcher.log"), needle, from, 20000);
}

std::string SpeechServer::paced_log() const { return read_bytes(dir_.file("paced.log")); }

std::string SpeechServer::phoneme_log() const { return read_bytes(dir_.file("phonemes.log")); }

size_t SpeechServer::wait_for_phonemes(const std::string& needle, size_t from) const {
  return wait_in_file(dir_.file("phonemes.log"), needle, from, 20000);
}

size_t SpeechServer::wait_for_paced(const std::string& needle, size_t from, int timeout_ms) const {
  return wait_in_file(dir_.file("paced.log"), needle, from, timeout_ms);
}

namespace {

int connect_unix(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// One client and its server connection; `from_server` holds a line not yet complete.
struct RelayPair {
  int client = -1;
  int server = -1;
  std::string from_server;
};

// send() may take fewer bytes than offered, so the loop sends the rest. MSG_NOSIGNAL turns a
// vanished peer into an error result instead of a SIGPIPE that would end the test program.
bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Passes the complete lines of `pair.from_server` that are no event to the client.
bool pass_server_lines(RelayPair& pair) {
  // An event is told by the first character of its line, so a line has to be whole before it is
  // judged. With "200 OK\r\n70" buffered, the first line is sent and "70" waits for a later read.
  size_t end;
  while ((end = pair.from_server.find('\n')) != std::string::npos) {
    std::string line = pair.from_server.substr(0, end + 1);
    pair.from_server.erase(0, end + 1);
    if (!line.empty() && line[0] == '7') continue;
    if (!write_all(pair.client, line.data(), line.size())) return false;
  }
  return true;
}

}  // namespace

// On a failure the constructor returns with listen_fd_ at -1 and no thread, and the destructor
// closes what was opened. dir_ has to stay declared before socket_, which is built from it.
EventDroppingRelay::EventDroppingRelay(const std::string& server_socket)
    : server_socket_(server_socket), socket_(dir_.file("relay.sock")) {
  if (pipe(stop_pipe_) != 0) return;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socket_.c_str());
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(fd, 8) != 0) {
    if (fd >= 0) close(fd);
    return;
  }
  listen_fd_ = fd;
  thread_ = std::thread([this] { relay(); });
}

// The byte makes the pipe readable and wakes the poll() in relay(), which otherwise waits without
// limit. The join comes before the closes, since the thread uses these descriptors until it ends.
EventDroppingRelay::~EventDroppingRelay() {
  if (stop_pipe_[1] >= 0) {
    const char x = 'x';
    if (write(stop_pipe_[1], &x, 1) < 0) {}
  }
  if (thread_.joinable()) thread_.join();
  if (listen_fd_ >= 0) close(listen_fd_);
  for (int fd : stop_pipe_)
    if (fd >= 0) close(fd);
}

void EventDroppingRelay::relay() {
  std::vector<RelayPair> pairs;
  for (;;) {
    // The list is rebuilt every round in a fixed layout: the stop pipe at 0, the listener at 1,
    // then client and server of pair i at 2 + 2i and 3 + 2i, so pair 3 has 8 and 9.
    std::vector<pollfd> fds = {{stop_pipe_[0], POLLIN, 0}, {listen_fd_, POLLIN, 0}};
    for (const RelayPair& p : pairs) {
      fds.push_back({p.client, POLLIN, 0});
      fds.push_back({p.server, POLLIN, 0});
    }
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents) break;
    // Only the pairs that were polled; one accepted now is polled from the next round.
    const size_t polled = pairs.size();
    for (size_t i = 0; i < polled; ++i) {
      RelayPair& p = pairs[i];
      const pollfd& c = fds[2 + 2 * i];
      const pollfd& s = fds[3 + 2 * i];
      char buf[4096];
      bool open = true;
      // Any event counts, not just POLLIN: a hang-up or an error shows in read() as 0 or less once
      // the data is used up, and that closes the pair.
      if (c.revents) {
        ssize_t n = read(p.client, buf, sizeof buf);
        open = n > 0 && write_all(p.server, buf, static_cast<size_t>(n));
      }
      if (open && s.revents) {
        ssize_t n = read(p.server, buf, sizeof buf);
        if (n > 0) p.from_server.append(buf, static_cast<size_t>(n));
        open = n > 0 && pass_server_lines(p);
      }
      if (!open) {
        // The other side sees the end as well.
        close(p.client);
        close(p.server);
        // The pair is marked and not erased here, as erasing would shift the later pairs against
        // their entries in fds.
        p.client = p.server = -1;
      }
    }
    if (fds[1].revents & POLLIN) {
      RelayPair p;
      p.client = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      p.server = p.client >= 0 ? connect_unix(server_socket_) : -1;
      if (p.server >= 0) {
        pairs.push_back(p);
      } else if (p.client >= 0) {
        close(p.client);
      }
    }
    std::erase_if(pairs, [](const RelayPair& p) { return p.client < 0; });
  }
  for (RelayPair& p : pairs) {
    close(p.client);
    close(p.server);
  }
}
