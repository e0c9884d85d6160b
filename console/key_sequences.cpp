#include "console/key_sequences.h"

#include <algorithm>
#include <chrono>

#include "console/terminal_keys.h"

namespace {

using namespace key_codes;

constexpr unsigned char ESC_BYTE = 0x1B;
// Parameters of a sequence beyond this are kept at it: no key number is that large.
constexpr int MOST_PARAMETER = 9999;

// ESC [ number ~ (xterm, VT220, linux console), with the number's key.
struct TildeKey {
  int number;
  KeyCode code;
};
constexpr TildeKey TILDE_KEYS[] = {
    {.number = 1, .code = HOME},
    {.number = 2, .code = INS},
    {.number = 3, .code = DEL},
    {.number = 4, .code = HELP},       // End
    {.number = 5, .code = ROLL_DOWN},  // PageUp
    {.number = 6, .code = ROLL_UP},    // PageDown
    {.number = 7, .code = HOME},
    {.number = 8, .code = HELP},  // rxvt Home, End
    {.number = 11, .code = function(1)},
    {.number = 12, .code = function(2)},
    {.number = 13, .code = function(3)},
    {.number = 14, .code = function(4)},
    {.number = 15, .code = function(5)},
    {.number = 17, .code = function(6)},
    {.number = 18, .code = function(7)},
    {.number = 19, .code = function(8)},
    {.number = 20, .code = function(9)},
    {.number = 21, .code = function(10)},
    {.number = 23, .code = HELP},  // F11
    // F13-F20, which the linux console and VT220 keyboards send for SHIFT+F1-F8.
    {.number = 25, .code = shift_function(1)},
    {.number = 26, .code = shift_function(2)},
    {.number = 28, .code = shift_function(3)},
    {.number = 29, .code = shift_function(4)},
    {.number = 31, .code = shift_function(5)},
    {.number = 32, .code = shift_function(6)},
    {.number = 33, .code = shift_function(7)},
    {.number = 34, .code = shift_function(8)},
};

// ESC [ final and ESC O final (with modifiers ESC [ 1 ; m final, ESC O m final).
struct FinalKey {
  char final_byte;
  KeyCode code;
  ShiftState shift;  // what the final byte itself says (rxvt's lower-case arrows)
};
// The final bytes ESC [ and ESC O share: the cursor keys, HOME, END and F1-F4.
constexpr FinalKey FINAL_KEYS[] = {
    {.final_byte = 'A', .code = UP, .shift = 0},
    {.final_byte = 'B', .code = DOWN, .shift = 0},
    {.final_byte = 'C', .code = RIGHT, .shift = 0},
    {.final_byte = 'D', .code = LEFT, .shift = 0},
    {.final_byte = 'H', .code = HOME, .shift = 0},
    {.final_byte = 'F', .code = HELP, .shift = 0},
    {.final_byte = 'P', .code = function(1), .shift = 0},
    {.final_byte = 'Q', .code = function(2), .shift = 0},
    {.final_byte = 'R', .code = function(3), .shift = 0},
    {.final_byte = 'S', .code = function(4), .shift = 0},
};
// Those of ESC [ alone: back-tab and rxvt's shifted arrows.
constexpr FinalKey CSI_ONLY_FINAL_KEYS[] = {
    {.final_byte = 'Z', .code = TAB, .shift = SHIFT_KEY_BIT},  // back-tab
    {.final_byte = 'a', .code = UP, .shift = SHIFT_KEY_BIT},
    {.final_byte = 'b', .code = DOWN, .shift = SHIFT_KEY_BIT},
    {.final_byte = 'c', .code = RIGHT, .shift = SHIFT_KEY_BIT},
    {.final_byte = 'd', .code = LEFT, .shift = SHIFT_KEY_BIT},
};
// Those of ESC O alone: rxvt's arrows with CTRL.
constexpr FinalKey SS3_ONLY_FINAL_KEYS[] = {
    {.final_byte = 'a', .code = UP, .shift = CTRL_KEY_BIT},
    {.final_byte = 'b', .code = DOWN, .shift = CTRL_KEY_BIT},
    {.final_byte = 'c', .code = RIGHT, .shift = CTRL_KEY_BIT},
    {.final_byte = 'd', .code = LEFT, .shift = CTRL_KEY_BIT},
};

// The numeric keypad in application mode (ESC O final): the character its key types.
struct KeypadKey {
  char final_byte;
  char character;
};
constexpr KeypadKey KEYPAD_KEYS[] = {
    {.final_byte = 'M', .character = '\r'}, {.final_byte = 'X', .character = '='},
    {.final_byte = 'j', .character = '*'},  {.final_byte = 'k', .character = '+'},
    {.final_byte = 'l', .character = ','},  {.final_byte = 'm', .character = '-'},
    {.final_byte = 'n', .character = '.'},  {.final_byte = 'o', .character = '/'},
    {.final_byte = 'p', .character = '0'},  {.final_byte = 'q', .character = '1'},
    {.final_byte = 'r', .character = '2'},  {.final_byte = 's', .character = '3'},
    {.final_byte = 't', .character = '4'},  {.final_byte = 'u', .character = '5'},
    {.final_byte = 'v', .character = '6'},  {.final_byte = 'w', .character = '7'},
    {.final_byte = 'x', .character = '8'},  {.final_byte = 'y', .character = '9'},
};

// The linux console's F1-F5: ESC [ [ A to ESC [ [ E.
constexpr char LINUX_F1_FINAL = 'A';
constexpr char LINUX_F5_FINAL = 'E';

// rxvt ends ESC [ number with these instead of "~" to add modifiers.
struct RxvtEnd {
  char final_byte;
  ShiftState shift;
};
constexpr RxvtEnd RXVT_ENDS[] = {
    {.final_byte = '$', .shift = SHIFT_KEY_BIT},
    {.final_byte = '^', .shift = CTRL_KEY_BIT},
    {.final_byte = '@', .shift = SHIFT_KEY_BIT | CTRL_KEY_BIT},
};

DecodedKey need_more() { return DecodedKey{}; }
DecodedKey dropped(size_t length) { return DecodedKey{.length = length, .has_key = false}; }
DecodedKey decoded(size_t length, KeyEvent key) {
  return DecodedKey{.length = length, .has_key = true, .key = key};
}

// The parsed form of ESC [ ... or ESC O ...: up to two numbers and the final byte.
struct Sequence {
  size_t length = 0;  // through the final byte
  int params[2] = {0, 0};
  int count = 0;                // numbers given
  bool private_marker = false;  // "<", "=", ">" or "?": an answer of the terminal, no key
  char final_byte = 0;
};

enum class Parse { DONE, NEED_MORE, BROKEN };

// Reads parameter bytes (digits, ";", ":" and the private markers), then
// intermediate bytes (20h-2Fh), then the final byte (40h-7Eh), from `at`. rxvt's "$"
// counts as a final byte. A byte of none of these ends the sequence as broken, at it.
Parse parse_sequence(std::string_view bytes, size_t at, Sequence* s) {
  size_t i = at;
  int field = 0;
  bool any = false;
  for (; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c >= '0' && c <= '9') {
      if (field < 2) {
        const int value = s->params[field] * 10 + (c - '0');
        s->params[field] = value > MOST_PARAMETER ? MOST_PARAMETER : value;
      }
    } else if (c == ';') {
      ++field;
    } else if (c >= '<' && c <= '?') {
      s->private_marker = true;
    } else if (c != ':') {
      break;
    }
    any = true;
  }
  s->count = any ? (field + 1 < 2 ? field + 1 : 2) : 0;
  while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F && bytes[i] != '$') ++i;
  if (i >= bytes.size()) return Parse::NEED_MORE;
  const unsigned char last = static_cast<unsigned char>(bytes[i]);
  if (last != '$' && (last < 0x40 || last > 0x7E)) {
    s->length = i;
    return Parse::BROKEN;
  }
  s->final_byte = static_cast<char>(last);
  s->length = i + 1;
  return Parse::DONE;
}

// xterm's modifier parameter: 1 + the bits 1 SHIFT, 2 ALT, 4 CTRL, 8 META (as ALT).
ShiftState modifier_bits(int parameter) {
  const int bits = parameter > 1 ? parameter - 1 : 0;
  ShiftState shift = 0;
  if (bits & 1) shift |= SHIFT_KEY_BIT;
  if (bits & (2 | 8)) shift |= ALT_KEY_BIT;
  if (bits & 4) shift |= CTRL_KEY_BIT;
  return shift;
}

// SHIFT with F1-F10 has codes of its own; every other key keeps its code with the bit.
KeyEvent with_shift(KeyCode code, ShiftState shift) {
  if ((shift & SHIFT_KEY_BIT) && code >= function(1) && code <= function(10))
    code = static_cast<KeyCode>(code + (SHIFT_F1 - F1));
  if (code >= SHIFT_F1 && code <= SHIFT_F10) shift |= SHIFT_KEY_BIT;
  return KeyEvent{code, shift};
}

KeyCode tilde_key(int number) {
  for (const TildeKey& t : TILDE_KEYS)
    if (t.number == number) return t.code;
  return 0;
}

// The key of a final byte: the shared table first, then the one of the introducer.
template <size_t N>
const FinalKey* final_key(const FinalKey (&own)[N], char final_byte) {
  for (const FinalKey& f : FINAL_KEYS)
    if (f.final_byte == final_byte) return &f;
  for (const FinalKey& f : own)
    if (f.final_byte == final_byte) return &f;
  return nullptr;
}

// The code point of the UTF-8 sequence bytes[0, n), 0 when it is broken (a byte that
// does not continue it, an overlong form, a surrogate, beyond U+10FFFF).
char32_t utf8_code_point(std::string_view bytes, size_t n) {
  static constexpr unsigned char LEAD_BITS[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  static constexpr char32_t LEAST[5] = {0, 0, 0x80, 0x800, 0x10000};
  char32_t c = static_cast<unsigned char>(bytes[0]) & LEAD_BITS[n];
  for (size_t k = 1; k < n; ++k) {
    const unsigned char b = static_cast<unsigned char>(bytes[k]);
    if ((b & 0xC0) != 0x80) return 0;
    c = c << 6 | (b & 0x3F);
  }
  if (c < LEAST[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return c;
}

// A plain byte: a character or control key, or a UTF-8 character, which no key types: it
// is the text key with that character (a broken sequence is dropped).
DecodedKey decode_plain_byte(std::string_view bytes, bool complete) {
  const unsigned char b = static_cast<unsigned char>(bytes[0]);
  if (b < 0x80) {
    KeyEvent k{};
    return key_of_character(b, &k) ? decoded(1, k) : dropped(1);
  }
  const size_t n = b >= 0xF8 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  if (n == 1) return dropped(1);
  if (n > bytes.size()) return complete ? dropped(bytes.size()) : need_more();
  // A sequence cut short by a byte that does not continue it is dropped up to that byte,
  // which is taken afresh.
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(bytes[k]) & 0xC0) != 0x80) return dropped(k);
  const char32_t c = utf8_code_point(bytes, n);
  if (c == 0) return dropped(n);
  return decoded(n, KeyEvent{.code = TEXT, .shift = 0, .text = c});
}

// A sequence of the terminal description; length 0 and *prefix when `bytes` could still
// become one.
DecodedKey decode_described(std::string_view bytes, const DescribedKeys& described, bool* prefix) {
  for (const DescribedKey& d : described) {
    if (bytes.substr(0, d.bytes.size()) == d.bytes) return decoded(d.bytes.size(), d.key);
    if (bytes.size() < d.bytes.size() && std::string_view(d.bytes).substr(0, bytes.size()) == bytes)
      *prefix = true;
  }
  return need_more();
}

// ESC [ [ A-E: the linux console's F1-F5.
DecodedKey decode_linux_function(std::string_view bytes, bool complete) {
  if (bytes.size() < 4) return complete ? dropped(bytes.size()) : need_more();
  const char f = bytes[3];
  if (f < 0x40 || f > 0x7E) return dropped(3);  // broken: the byte is taken afresh
  if (f < LINUX_F1_FINAL || f > LINUX_F5_FINAL) return dropped(4);
  return decoded(4, KeyEvent{function(f - LINUX_F1_FINAL + 1), 0});
}

KeyEvent csi_key(const Sequence& s, bool* known) {
  *known = true;
  if (s.final_byte == '~') return with_shift(tilde_key(s.params[0]), modifier_bits(s.params[1]));
  for (const RxvtEnd& r : RXVT_ENDS)
    if (s.final_byte == r.final_byte) return with_shift(tilde_key(s.params[0]), r.shift);
  if (const FinalKey* f = final_key(CSI_ONLY_FINAL_KEYS, s.final_byte)) {
    const int modifier = s.count >= 2 ? s.params[1] : 0;
    return with_shift(f->code, static_cast<ShiftState>(f->shift | modifier_bits(modifier)));
  }
  *known = false;
  return KeyEvent{0, 0};
}

// ESC [ parameters final.
DecodedKey decode_csi(std::string_view bytes, bool complete) {
  if (bytes.size() >= 3 && bytes[2] == '[') return decode_linux_function(bytes, complete);
  Sequence s;
  switch (parse_sequence(bytes, 2, &s)) {
    case Parse::NEED_MORE: return complete ? dropped(bytes.size()) : need_more();
    case Parse::BROKEN: return dropped(s.length);
    case Parse::DONE: break;
  }
  if (s.private_marker) return dropped(s.length);
  bool known = false;
  const KeyEvent k = csi_key(s, &known);
  return known && k.code != 0 ? decoded(s.length, k) : dropped(s.length);
}

// ESC O final, or ESC O modifier final (older xterm).
DecodedKey decode_ss3(std::string_view bytes, bool complete) {
  Sequence s;
  switch (parse_sequence(bytes, 2, &s)) {
    case Parse::NEED_MORE: return complete ? dropped(bytes.size()) : need_more();
    case Parse::BROKEN: return dropped(s.length);
    case Parse::DONE: break;
  }
  if (s.private_marker) return dropped(s.length);
  const ShiftState modifier = modifier_bits(s.count >= 2 ? s.params[1] : s.params[0]);
  if (const FinalKey* f = final_key(SS3_ONLY_FINAL_KEYS, s.final_byte))
    return decoded(s.length, with_shift(f->code, static_cast<ShiftState>(f->shift | modifier)));
  for (const KeypadKey& k : KEYPAD_KEYS) {
    KeyEvent key{};
    if (k.final_byte == s.final_byte &&
        key_of_character(static_cast<unsigned char>(k.character), &key))
      return decoded(s.length, KeyEvent{key.code, static_cast<ShiftState>(key.shift | modifier)});
  }
  return dropped(s.length);
}

// The key at the start of `bytes` as it stands: a plain byte, a sequence of the
// description, ESC [ ..., ESC O ..., or ESC alone. *alt_prefix is set for an ESC that a
// key of its own follows, to which the ESC gives Alt.
DecodedKey decode_own_key(std::string_view bytes, bool complete, const DescribedKeys* described,
                          bool* alt_prefix) {
  if (bytes.empty()) return need_more();
  if (static_cast<unsigned char>(bytes[0]) != ESC_BYTE) return decode_plain_byte(bytes, complete);
  bool prefix = false;
  if (described) {
    DecodedKey d = decode_described(bytes, *described, &prefix);
    if (d.length != 0) return d;
  }
  if (bytes.size() == 1) return complete ? decoded(1, KeyEvent{ESC, 0}) : need_more();
  DecodedKey d;
  switch (bytes[1]) {
    case '[': d = decode_csi(bytes, complete); break;
    case 'O': d = decode_ss3(bytes, complete); break;
    default: *alt_prefix = true; return decoded(1, KeyEvent{ESC, 0});
  }
  // A description's longer sequence that begins like a known short one waits for its rest.
  if (prefix && !complete && d.length != 0 && d.length == bytes.size()) return need_more();
  return d;
}

}  // namespace

DecodedKey decode_key_bytes(std::string_view bytes, bool complete, const DescribedKeys* described) {
  bool alt_prefix = false;
  const DecodedKey own = decode_own_key(bytes, complete, described, &alt_prefix);
  if (!alt_prefix) return own;
  // ESC and the key right behind it: that key with Alt. An ESC there is taken as it stands
  // (ESC ESC is ESC with Alt), so a key holds at most one ESC before a key of its own, and
  // a run of ESCs is keys of two bytes each however long it is.
  bool again = false;
  DecodedKey inner = decode_own_key(bytes.substr(1), complete, described, &again);
  if (inner.length == 0) return need_more();
  inner.length += 1;
  inner.key.shift = static_cast<ShiftState>(inner.key.shift | ALT_KEY_BIT);
  // A description's sequence that begins with these bytes waits for its rest.
  if (described && !complete && inner.length == bytes.size()) {
    bool prefix = false;
    decode_described(bytes, *described, &prefix);
    if (prefix) return need_more();
  }
  return inner;
}

namespace {

// Takes the whole keys from the front of `pending` into `keys`; what is left is the start
// of a key. Returns the bytes taken.
size_t take_keys(std::string& pending, bool complete, const DescribedKeys* described,
                 std::vector<KeyEvent>& keys) {
  size_t start = 0;
  while (start < pending.size()) {
    const std::string_view rest = std::string_view(pending).substr(start);
    const DecodedKey d =
        decode_key_bytes(rest, complete || rest.size() > LONGEST_UNFINISHED_KEY, described);
    if (d.length == 0) break;
    if (d.has_key) keys.push_back(d.key);
    start += d.length;
  }
  pending.erase(0, start);
  return start;
}

}  // namespace

int KeyByteReader::rest_left_ms() const {
  const auto allowed =
      std::chrono::milliseconds(pending_.size() == 1 ? ESC_FOLLOW_MS : SEQUENCE_REST_MS);
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(since_ + allowed - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool KeyByteReader::fetch_keys(int wait_ms, const Fetch& fetch, std::vector<KeyEvent>& keys,
                               const DescribedKeys* described, bool* came) {
  const size_t had = pending_.size();
  const bool open = fetch(wait_ms, pending_);
  *came = pending_.size() != had;
  // An unfinished key that begins among the bytes that came is timed from now.
  if (take_keys(pending_, !open, described, keys) >= had && !pending_.empty())
    since_ = Clock::now();
  return open;
}

bool KeyByteReader::read(int timeout_ms, const Fetch& fetch, std::vector<KeyEvent>& keys,
                         const DescribedKeys* described) {
  int wait_ms = timeout_ms < 0 ? 0 : timeout_ms;
  // A key left unfinished by the last read waits for its rest no longer than it may.
  if (!pending_.empty()) wait_ms = std::min(wait_ms, rest_left_ms());
  bool came = false;
  bool open = fetch_keys(wait_ms, fetch, keys, described, &came);
  const Clock::time_point begun = Clock::now();
  while (open && !pending_.empty()) {
    open = fetch_keys(rest_left_ms(), fetch, keys, described, &came);
    if (!came && open) break;  // nothing more came in time
    // Bytes that keep coming (a long paste) end the read after a while: the keys so far
    // go to the screens, and the unfinished one is finished by the next read.
    if (Clock::now() - begun >= std::chrono::milliseconds(SEQUENCE_REST_MS)) return open;
  }
  take_keys(pending_, true, described, keys);
  return open;
}
