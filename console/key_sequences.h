// The bytes a terminal sends, decoded into keys (KeyEvent, see console/terminal_keys.h).
//
// An escape sequence is read to its final byte. The common xterm, VT220, linux-console and
// rxvt forms of the cursor, editing and function keys, with their SHIFT, ALT and CTRL
// modifiers, are known whatever the terminal description says; the description's own
// sequences are tried first; a sequence that is no key here is dropped whole. ESC followed
// at once by a key is that key with Alt (ALT_KEY_BIT); only ESC alone is the ESC key. The
// key after that ESC is taken as it stands, an ESC there too (ESC ESC is ESC with Alt), so
// a run of ESCs is keys of two bytes each, however long it is. KeyByteReader adds the
// timing that tells ESC from Alt. A UTF-8 character types no key:
// it becomes key_codes::TEXT with the character (KeyEvent::text); broken UTF-8 is dropped.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen_backend.h"

// A key sequence of a terminal description, tried before the built-in forms.
struct DescribedKey {
  std::string bytes;  // starts with ESC, at least two bytes
  KeyEvent key;
};
using DescribedKeys = std::vector<DescribedKey>;

struct DecodedKey {
  size_t length = 0;     // bytes taken; 0 when they are only the start of a sequence
  bool has_key = false;  // false for bytes that are no key here (dropped)
  KeyEvent key{0, 0};
};

// Decodes the key at the start of `bytes`. Returns length 0 when `bytes` is only the
// start of a sequence and more may follow (`complete` false); with `complete` true what
// is there is taken as it stands: a lone ESC is the ESC key, an unfinished sequence is
// dropped. `described` (may be null) holds the terminal description's sequences.
DecodedKey decode_key_bytes(std::string_view bytes, bool complete,
                            const DescribedKeys* described = nullptr);

// How long the bytes after ESC may take to arrive. A key right behind a lone ESC within
// ESC_FOLLOW_MS is that key with Alt, later it is a key of its own: long enough for the
// bytes of one key press over a slow link, well under what a user notices after ESC.
// Once a sequence has begun (ESC [ or ESC O) its rest may take SEQUENCE_REST_MS.
constexpr int ESC_FOLLOW_MS = 50;
constexpr int SEQUENCE_REST_MS = 200;
// Bytes still short of a whole key after this many are taken as they stand (a sequence
// unfinished so far is dropped): no key's sequence is nearly as long, and what waits for
// its rest stays small whatever is pasted.
constexpr size_t LONGEST_UNFINISHED_KEY = 256;

// Bytes from a terminal, turned into keys with the timing above.
class KeyByteReader {
 public:
  // Appends to `into` the bytes that arrive within timeout_ms (waiting only for the
  // first); false when the input has ended.
  using Fetch = std::function<bool(int timeout_ms, std::string& into)>;

  // Fetches within timeout_ms and appends the keys of the bytes to `keys`, waiting for
  // the rest of a key that has begun: its time (ESC_FOLLOW_MS, SEQUENCE_REST_MS) counts
  // from the fetch that brought its first byte. Bytes that keep coming (a long paste) end
  // the read after SEQUENCE_REST_MS; the key they leave unfinished waits for the next
  // read. False when the input has ended.
  bool read(int timeout_ms, const Fetch& fetch, std::vector<KeyEvent>& keys,
            const DescribedKeys* described = nullptr);
  // Forgets bytes that are not a whole key yet.
  void clear() { pending_.clear(); }

 private:
  using Clock = std::chrono::steady_clock;
  // The milliseconds left for the rest of the unfinished key in pending_ (0 when late).
  int rest_left_ms() const;
  // Fetches within wait_ms and takes the whole keys; *came tells whether bytes came.
  bool fetch_keys(int wait_ms, const Fetch& fetch, std::vector<KeyEvent>& keys,
                  const DescribedKeys* described, bool* came);

  std::string pending_;
  Clock::time_point since_;  // when the first byte of the unfinished key in pending_ came
};
