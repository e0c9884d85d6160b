#include "speech/speech_spd.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>

#include "readings/speech_readings.h"
#include "speech/spd_link.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long wait_spoken() sleeps between looks at the keyboard.
constexpr std::chrono::milliseconds WAIT_SLICE{15};
// How long the start of the run waits to learn whether the first connection opened; a
// connection still opening then goes on opening while the viewer runs.
constexpr std::chrono::milliseconds START_WAIT{2000};
// How long closing the driver waits for the server to take the last cancel.
constexpr int CLOSE_WAIT_MS = 500;
// Only while the server has never reported the end of a text: the most a text may take
// before the wait gives up on it, a fixed part and a part per character, generous for a
// slow voice.
constexpr std::chrono::milliseconds LIMIT_BASE{3000};
constexpr std::chrono::milliseconds LIMIT_PER_CHAR{600};
constexpr std::chrono::milliseconds LIMIT_MOST{120000};

// The link in use, for the exit path after a signal, which may not take a lock.
std::atomic<SpdLink*> g_exitLink{nullptr};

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

// What the key loop last told about the server.
enum class Seen { NOTHING, UP, DOWN };

class SpdDriver : public SpeechDriver {
 public:
  explicit SpdDriver(const SpeechVoice& voice) : voice_(voice) {
    use_link(start_spd_link(voice_));
    std::unique_lock<std::mutex> lock(link_->mutex);
    link_->changed.wait_for(lock, START_WAIT,
                            [&] { return link_->state != LinkState::CONNECTING; });
  }
  ~SpdDriver() override {
    g_exitLink = nullptr;
    retire_spd_link(link_, CLOSE_WAIT_MS);
  }

  bool connected() {
    std::lock_guard<std::mutex> lock(link_->mutex);
    return link_->state == LinkState::CONNECTED;
  }
  std::string error() {
    std::lock_guard<std::mutex> lock(link_->mutex);
    return link_->error;
  }

  void say(std::string_view sjis, bool interrupt) override {
    std::string text = speech_text_utf8(sjis);
    // A key that speaks while the server is lost tries a new connection; the text waits
    // in it until the connection opens (or is dropped when it does not).
    if (refresh() == LinkState::LOST) use_link(start_spd_link(voice_));
    const size_t chars = count_code_points(text);
    const bool single = chars == 1;
    const bool nothing = !single && only_spaces(text);
    {
      std::lock_guard<std::mutex> lock(link_->mutex);
      if (interrupt) {
        drop_queue_and_cancel(*link_);
        pending_ = 0;
      }
      if (!nothing) {
        SpdText t{std::move(text), ++next_seq_, single};
        if (!single) pending_ = t.seq;
        link_->queue.push_back(std::move(t));
      }
    }
    link_->wake.notify_all();
    if (single || nothing) return;
    const Clock::time_point now = Clock::now();
    // A text queued behind others may start only when they end.
    const Clock::time_point start = interrupt || limit_ < now ? now : limit_;
    limit_ = start + std::min(LIMIT_MOST, LIMIT_BASE + LIMIT_PER_CHAR * static_cast<int>(chars));
  }

  void silence() override {
    {
      std::lock_guard<std::mutex> lock(link_->mutex);
      drop_queue_and_cancel(*link_);
    }
    pending_ = 0;
    link_->wake.notify_all();
  }

  SpeechWait wait_spoken(SpeechKeyWatch watch, int max_ms) override {
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(std::max(max_ms, 0));
    for (;;) {
      bool events_seen;
      {
        std::unique_lock<std::mutex> lock(link_->mutex);
        const bool settled = link_->changed.wait_for(lock, WAIT_SLICE, [&] {
          return link_->done >= pending_ || link_->state == LinkState::LOST;
        });
        if (settled && link_->done >= pending_) return SpeechWait::SPOKEN;
        events_seen = link_->events_seen;
      }
      if (refresh() == LinkState::LOST) {
        pending_ = 0;
        return SpeechWait::LOST;
      }
      if (watch && watch(0)) return SpeechWait::KEY;
      // A server that has never reported an end may never do so: then the text counts as
      // spoken after a generous time. One that reports them is waited for to the end.
      if (!events_seen && Clock::now() >= limit_) {
        pending_ = 0;
        return SpeechWait::TIMEOUT;
      }
      if (Clock::now() >= until) return SpeechWait::SPEAKING;
    }
  }

  SpeechEvent take_event() override {
    refresh();
    if (readings_missing(nullptr)) events_.push_back(SpeechEvent::NO_READINGS);
    if (events_.empty()) return SpeechEvent::NONE;
    const SpeechEvent e = events_.front();
    events_.pop_front();
    return e;
  }

  void set_voice(const SpeechVoice& voice) override {
    voice_ = voice;
    {
      std::lock_guard<std::mutex> lock(link_->mutex);
      link_->voice = voice;
    }
    link_->wake.notify_all();
  }

  uint8_t mode() const override { return mode_; }
  void set_mode(uint8_t mode) override { mode_ = mode; }

 private:
  // The exit path sees the new link before the old one may go.
  void use_link(std::shared_ptr<SpdLink> link) {
    std::shared_ptr<SpdLink> old = std::move(link_);
    link_ = std::move(link);
    g_exitLink = link_.get();
    if (old) retire_spd_link(old, 0);
  }

  // The link's state as the key loop sees it, a server that closed the connection
  // counting as lost; a change from what was last seen becomes an event.
  LinkState refresh() {
    const bool gone = spd_link_socket_gone(*link_);
    LinkState state;
    {
      std::lock_guard<std::mutex> lock(link_->mutex);
      if (gone && link_->state == LinkState::CONNECTED) {
        link_->state = LinkState::LOST;
        link_->close = true;
      }
      state = link_->state;
    }
    if (gone) link_->wake.notify_all();
    if (state == LinkState::CONNECTED && seen_ != Seen::UP) {
      if (seen_ == Seen::DOWN) events_.push_back(SpeechEvent::BACK);
      seen_ = Seen::UP;
    } else if (state == LinkState::LOST && seen_ != Seen::DOWN) {
      events_.push_back(seen_ == Seen::NOTHING ? SpeechEvent::ABSENT : SpeechEvent::LOST);
      seen_ = Seen::DOWN;
    }
    return state;
  }

  SpeechVoice voice_;
  std::shared_ptr<SpdLink> link_;
  uint64_t next_seq_ = 0;
  uint64_t pending_ = 0;       // seq of the last text handed over and waited for
  Clock::time_point limit_{};  // when waiting for it gives up, while no end was reported
  Seen seen_ = Seen::NOTHING;
  std::deque<SpeechEvent> events_;
  uint8_t mode_ = SPEECH_DRIVER_FIRST_MODE;
};

}  // namespace

std::unique_ptr<SpeechDriver> open_speech_spd(const SpeechVoice& voice, std::string* error) {
  auto driver = std::make_unique<SpdDriver>(voice);
  if (!driver->connected() && error) *error = driver->error();
  return driver;
}

void cancel_speech_at_exit() {
  if (SpdLink* link = g_exitLink.load()) cancel_spd_link_now(*link);
}
