// One connection to speech-dispatcher, served by a thread of its own, so that no call the
// key loop makes ever waits on the server: a slow, stopped or vanished server holds up
// only this thread.
//
// The key loop posts texts, cancels and voices into the link and returns at once; the
// thread opens the connection (libspeechd starts a server when none answers), then hands
// the server one request at a time and records what the server reports. A cancel drops
// every text still queued in the link (counted as done) and is sent once, however many
// were asked for meanwhile, so a burst of moves costs the server one cancel and one text.
//
// Every field is read and written under `mutex`, except the atomics, which the exit path
// after a signal reads without a lock. A link that has been LOST stays lost: the caller
// starts a new one to reconnect.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "speech/speech.h"  // SpeechVoice

enum class LinkState {
  CONNECTING,  // the thread is opening the connection
  CONNECTED,
  LOST,  // no connection opened, or the server closed it
};

struct SpdText {
  std::string utf8;
  uint64_t seq = 0;          // the caller's number for it; `done` counts in these
  bool single_char = false;  // spoken by its name (a character step)
};

struct SpdLink {
  std::mutex mutex;
  std::condition_variable wake;     // the thread has something to do
  std::condition_variable changed;  // state, done or finished changed

  // Asked by the caller.
  std::deque<SpdText> queue;
  bool cancel = false;
  std::optional<SpeechVoice> voice;  // a voice to apply before the next text
  bool close = false;                // close the connection and end the thread

  // Told by the thread.
  LinkState state = LinkState::CONNECTING;
  std::string error;         // why the connection did not open
  bool events_seen = false;  // the server has reported an end or a cancel at least once
  uint64_t done = 0;         // the highest seq spoken to its end, cancelled or dropped
  std::deque<std::pair<size_t, uint64_t>> in_flight;  // server message id, seq
  size_t client_id = 0;   // the server's number for this connection (0 unknown)
  bool finished = false;  // the thread has closed the connection and ended

  std::atomic<int> socket{-1};  // the connection's socket while it is open
  std::atomic<bool> exit_cancel_sent{false};
};

// Starts the thread of a new link, which speaks with `voice`.
std::shared_ptr<SpdLink> start_spd_link(const SpeechVoice& voice);

// With the mutex held: drops the queued texts (they count as done) and asks for one
// cancel of what the server holds of ours.
void drop_queue_and_cancel(SpdLink& link);

// Without the lock: true when the server has closed the connection. Only looks at the
// socket; libspeechd's reader owns it.
bool spd_link_socket_gone(const SpdLink& link);

// Asks the thread to cancel what is queued, close the connection and end; waits at most
// `wait_ms` for it to have done so. When it has not (a stopped server), the cancel is
// written straight to the socket as at exit, and the thread is left to end by itself.
void retire_spd_link(const std::shared_ptr<SpdLink>& link, int wait_ms);

// Writes a cancel of this connection's texts straight to the server's socket, without a
// lock and without waiting more than a few hundred milliseconds: safe in a signal handler
// and from any thread. Does nothing the second time, or without an open connection.
void cancel_spd_link_now(SpdLink& link);
