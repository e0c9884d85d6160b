#include "speech/spd_link.h"

#include <libspeechd.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <sys/socket.h>
#include <thread>
#include <vector>

#include "readings/speech_readings.h"
#include "speech/spd_connection.h"
#include "speech/spd_library.h"
#include "speech/speech_line_file.h"
#include "text/thread_start.h"

namespace {

// How long the exit path's cancel may wait for room in the socket.
constexpr int EXIT_CANCEL_WAIT_MS = 300;

// libspeechd calls its notification callbacks from its reader threads without a pointer
// of ours; every link that is open is found here by the client id the server gave it.
struct LinkRegistry {
  std::mutex mutex;
  std::vector<std::weak_ptr<SpdLink>> links;
};

LinkRegistry& registry() {
  // Never destroyed: a reader thread may report while the program ends.
  static LinkRegistry* r = new LinkRegistry;
  return *r;
}

void register_link(const std::shared_ptr<SpdLink>& link) {
  std::lock_guard<std::mutex> lock(registry().mutex);
  auto& links = registry().links;
  links.erase(std::remove_if(links.begin(), links.end(), [](auto& w) { return w.expired(); }),
              links.end());
  links.push_back(link);
}

std::shared_ptr<SpdLink> link_of_client(size_t client_id) {
  std::lock_guard<std::mutex> lock(registry().mutex);
  for (auto& w : registry().links) {
    std::shared_ptr<SpdLink> link = w.lock();
    if (!link) continue;
    std::lock_guard<std::mutex> link_lock(link->mutex);
    if (link->client_id == client_id) return link;
  }
  return nullptr;
}

void on_message_finished(size_t msg_id, size_t client_id, SPDNotificationType) {
  std::shared_ptr<SpdLink> link = link_of_client(client_id);
  if (!link) return;
  {
    std::lock_guard<std::mutex> lock(link->mutex);
    link->events_seen = true;
    while (!link->in_flight.empty() && link->in_flight.front().first <= msg_id) {
      link->done = std::max(link->done, link->in_flight.front().second);
      link->in_flight.pop_front();
    }
  }
  link->changed.notify_all();
}

bool socket_gone(int fd) {
  if (fd < 0) return true;
  pollfd p = {fd, POLLRDHUP, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

// What the thread takes for one round: everything asked since the last.
struct Round {
  bool cancel = false;
  std::optional<SpeechVoice> voice;
  std::optional<SpdText> text;
};

// Waits for work; nullopt when the link is to close.
std::optional<Round> next_round(SpdLink& link) {
  std::unique_lock<std::mutex> lock(link.mutex);
  link.wake.wait(lock,
                 [&] { return link.close || link.cancel || link.voice || !link.queue.empty(); });
  Round r;
  r.cancel = std::exchange(link.cancel, false);
  r.voice = std::exchange(link.voice, std::nullopt);
  if (link.close) {
    for (const SpdText& t : link.queue) link.done = std::max(link.done, t.seq);
    link.queue.clear();
    if (!r.cancel) return std::nullopt;
  } else if (!link.queue.empty()) {
    r.text = std::move(link.queue.front());
    link.queue.pop_front();
  }
  return r;
}

// How the texts of a connection reach its voice.
struct Voicing {
  SPDPriority priority = SPD_MESSAGE;
  bool read_kanji = false;   // the voice reads no kanji: texts go with their readings
  bool char_detail = false;  // a character of the character mode is described
};

// Asks the server which module speaks, unless readings are set on or off whatever it is.
Voicing voicing_of(SPDConnection* conn, const SpeechVoice& voice) {
  Voicing v;
  v.priority = spd_priority(voice.priority);
  v.char_detail = voice.char_detail;
  // The server is asked only when the answer depends on it.
  const std::string module =
      voice.readings == ReadingsMode::AUTO ? spd_output_module(conn, voice) : std::string();
  v.read_kanji = readings_apply(voice.readings, module);
  return v;
}

bool only_blanks(const std::string& utf8) {
  return utf8.find_first_not_of(' ') == std::string::npos;
}

// One character: by its description or reading where the voice needs one, else by its
// name as the server says it; a blank in words, never the English word for it.
int hand_over_char(SPDConnection* conn, const std::string& utf8, const Voicing& v) {
  if (v.read_kanji || v.char_detail) {
    const std::string said = reading_of_char(utf8, v.char_detail);
    return said.empty() ? 0 : spd_library().say(conn, v.priority, said.c_str());
  }
  if (utf8 == " ") return spd_library().say(conn, v.priority, "スペース");
  if (utf8 == "\xE3\x80\x80") return spd_library().say(conn, v.priority, "ぜんかくスペース");
  return spd_library().speak_char(conn, v.priority, utf8.c_str()) == 0 ? 0 : -1;
}

// Hands one text over; the server's message id, 0 when nothing of it is to be waited
// for (a character the server speaks by name, a text with nothing to say), -1 on failure.
int hand_over(SPDConnection* conn, const SpdText& text, const Voicing& v) {
  if (text.single_char) return hand_over_char(conn, text.utf8, v);
  if (!v.read_kanji) return spd_library().say(conn, v.priority, text.utf8.c_str());
  const std::string said = reading_of_text(text.utf8);
  return only_blanks(said) ? 0 : spd_library().say(conn, v.priority, said.c_str());
}

void finish(SpdLink& link, LinkState state) {
  {
    std::lock_guard<std::mutex> lock(link.mutex);
    if (state == LinkState::LOST) link.state = LinkState::LOST;
    for (const SpdText& t : link.queue) link.done = std::max(link.done, t.seq);
    link.queue.clear();
    link.finished = true;
  }
  link.changed.notify_all();
}

void serve_link(std::shared_ptr<SpdLink> link, SpeechVoice voice) {
  // Writes to a server that has gone give EPIPE here, never a signal.
  SigpipeGuard guard;
  bool notified = false;
  std::string error;
  SPDConnection* conn = open_spd_connection(voice, on_message_finished, &notified, &error);
  if (!conn) {
    {
      std::lock_guard<std::mutex> lock(link->mutex);
      link->error = error;
    }
    finish(*link, LinkState::LOST);
    return;
  }
  const int client = spd_library().get_client_id(conn);
  {
    std::lock_guard<std::mutex> lock(link->mutex);
    link->client_id = client > 0 ? static_cast<size_t>(client) : 0;
    if (link->state == LinkState::CONNECTING) link->state = LinkState::CONNECTED;
    link->socket = conn->socket;
  }
  register_link(link);
  link->changed.notify_all();

  Voicing voicing = voicing_of(conn, voice);
  // The dictionary is loaded now, before the first text needs it.
  if (voicing.read_kanji) prepare_readings();
  bool lost = false;
  while (!lost) {
    std::optional<Round> r = next_round(*link);
    if (!r) break;
    bool ok = true;
    if (r->cancel) ok = spd_library().cancel(conn) == 0;
    if (r->voice) {
      apply_spd_voice(conn, *r->voice);
      voicing = voicing_of(conn, *r->voice);
    }
    if (r->text) {
      const int id = hand_over(conn, *r->text, voicing);
      ok = ok && id >= 0;
      {
        std::lock_guard<std::mutex> lock(link->mutex);
        if (id > 0 && notified)
          link->in_flight.emplace_back(static_cast<size_t>(id), r->text->seq);
        else
          link->done = std::max(link->done, r->text->seq);
      }
      link->changed.notify_all();
    }
    lost = !ok && socket_gone(conn->socket);
  }
  link->socket = -1;
  spd_library().close(conn);
  finish(*link, lost ? LinkState::LOST : LinkState::CONNECTED);
}

}  // namespace

std::shared_ptr<SpdLink> start_spd_link(const SpeechVoice& voice) {
  auto link = std::make_shared<SpdLink>();
  start_thread(serve_link, link, voice).detach();
  return link;
}

void drop_queue_and_cancel(SpdLink& link) {
  for (const SpdText& t : link.queue) link.done = std::max(link.done, t.seq);
  link.queue.clear();
  link.cancel = true;
}

bool spd_link_socket_gone(const SpdLink& link) {
  const int fd = link.socket.load();
  return fd >= 0 && socket_gone(fd);
}

void retire_spd_link(const std::shared_ptr<SpdLink>& link, int wait_ms) {
  if (!link) return;
  std::unique_lock<std::mutex> lock(link->mutex);
  drop_queue_and_cancel(*link);
  link->close = true;
  link->wake.notify_all();
  const bool ended = link->changed.wait_for(lock, std::chrono::milliseconds(wait_ms),
                                            [&] { return link->finished; });
  lock.unlock();
  if (!ended) cancel_spd_link_now(*link);
}

void cancel_spd_link_now(SpdLink& link) {
  const int fd = link.socket.load();
  if (fd < 0 || link.exit_cancel_sent.exchange(true)) return;
  const int saved_errno = errno;  // a signal handler leaves errno as it found it
  static const char CANCEL[] = "CANCEL SELF\r\n";
  size_t sent = 0;
  int waited = 0;
  while (sent < sizeof CANCEL - 1) {
    const ssize_t n =
        send(fd, CANCEL + sent, sizeof CANCEL - 1 - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) break;
    if (waited >= EXIT_CANCEL_WAIT_MS) break;
    pollfd p = {fd, POLLOUT, 0};
    poll(&p, 1, 20);
    waited += 20;
  }
  errno = saved_errno;
}
