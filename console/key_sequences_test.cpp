#include "console/key_sequences.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "console/keyboard.h"

namespace {

using namespace key_codes;

constexpr ShiftState S = SHIFT_KEY_BIT;
constexpr ShiftState C = CTRL_KEY_BIT;
constexpr ShiftState A = ALT_KEY_BIT;

struct Case {
  const char* terminal;  // who sends it
  const char* bytes;
  size_t length;  // bytes the key takes
  bool has_key;   // false: a sequence of no key here, dropped whole
  KeyCode code;
  ShiftState shift;
};

void check(const Case& c, const DescribedKeys* described = nullptr) {
  const std::string_view bytes(c.bytes);
  const std::string what = std::string(c.terminal) + " " + std::string(bytes.substr(1));
  const DecodedKey d = decode_key_bytes(bytes, false, described);
  EXPECT_EQ(d.length, c.length) << what;
  EXPECT_EQ(d.has_key, c.has_key) << what;
  if (!c.has_key || !d.has_key) return;
  EXPECT_EQ(d.key.code, c.code) << what << std::hex << " got " << d.key.code;
  EXPECT_EQ(d.key.shift, c.shift) << what;
}

TEST(KeySequences, CharactersAndControlKeys) {
  const Case cases[] = {
      {"any", "a", 1, true, 0x1D61, 0},
      {"any", "1x", 1, true, 0x0131, 0},
      {"any", "Q", 1, true, 0x1051, S},
      {"any", "\r", 1, true, KEY_RETURN, 0},
      {"any", "\x7F", 1, true, KEY_BACKSPACE, 0},
      {"any", "\x03", 1, true, 0x2B03, C},
      {"any", "\t", 1, true, KEY_TAB, 0},
      {"utf-8", "\xE3\x81\x82z", 3, true, KEY_TEXT, 0},  // あ types no key: the text key
  };
  for (const Case& c : cases) check(c);
}

// A UTF-8 character is the text key with its code point; broken UTF-8 is dropped, and a
// byte that breaks a sequence is taken afresh.
TEST(KeySequences, TypedTextCarriesItsCharacter) {
  struct TextCase {
    const char* bytes;
    size_t length;
    bool has_key;
    char32_t text;
  } cases[] = {
      {"\xE3\x81\x82", 3, true, U'\u3042'},          // あ
      {"\xC3\xA9", 2, true, U'\u00E9'},              // é
      {"\xEF\xBD\xB6", 3, true, U'\uFF76'},          // ｶ
      {"\xF0\x9F\x98\x80", 4, true, U'\U0001F600'},  // beyond the BMP
      {"\xE3\x81z", 2, false, 0},                    // cut short: z is read again
      {"\xC0\x80", 2, false, 0},                     // overlong
      {"\xED\xA0\x80", 3, false, 0},                 // a surrogate
      {"\x81", 1, false, 0},                         // a lone continuation byte
      {"\xFF", 1, false, 0},
  };
  for (const TextCase& c : cases) {
    const DecodedKey d = decode_key_bytes(c.bytes, true);
    EXPECT_EQ(d.length, c.length) << c.bytes;
    EXPECT_EQ(d.has_key, c.has_key) << c.bytes;
    if (c.has_key) {
      EXPECT_EQ(d.key.code, KEY_TEXT);
      EXPECT_EQ(d.key.text, c.text);
    }
  }
}

TEST(KeySequences, KeysOfEveryCommonTerminal) {
  const Case cases[] = {
      // xterm and xterm-256color, normal and application cursor mode.
      {"xterm", "\x1BOP", 3, true, KEY_F1, 0},
      {"xterm", "\x1BOS", 3, true, KEY_F4, 0},
      {"xterm", "\x1B[15~", 5, true, KEY_F5, 0},
      {"xterm", "\x1B[17~", 5, true, KEY_F6, 0},
      {"xterm", "\x1B[21~", 5, true, KEY_F10, 0},
      {"xterm", "\x1B[23~", 5, true, KEY_HELP, 0},  // F11
      {"xterm", "\x1B[1;2P", 6, true, 0x8200, S},   // SHIFT+F1
      {"xterm", "\x1B[1;2Q", 6, true, 0x8300, S},   // SHIFT+F2
      {"xterm", "\x1B[1;2R", 6, true, 0x8400, S},
      {"xterm", "\x1B[15;2~", 7, true, 0x8600, S},  // SHIFT+F5
      {"xterm", "\x1B[20;2~", 7, true, 0x8A00, S},  // SHIFT+F9
      {"xterm", "\x1B[21;2~", 7, true, 0x8B00, S},  // SHIFT+F10
      {"xterm", "\x1B[A", 3, true, KEY_UP, 0},
      {"xterm", "\x1BOB", 3, true, KEY_DOWN, 0},
      {"xterm", "\x1B[1;2D", 6, true, KEY_LEFT, S},
      {"xterm", "\x1B[1;5C", 6, true, KEY_RIGHT, C},
      {"xterm", "\x1B[1;6A", 6, true, KEY_UP, S | C},
      {"xterm", "\x1B[H", 3, true, KEY_HOME, 0},
      {"xterm", "\x1BOH", 3, true, KEY_HOME, 0},
      {"xterm", "\x1B[F", 3, true, KEY_HELP, 0},  // End
      {"xterm", "\x1BOF", 3, true, KEY_HELP, 0},
      {"xterm", "\x1B[2~", 4, true, KEY_INS, 0},
      {"xterm", "\x1B[3~", 4, true, KEY_DEL, 0},
      {"xterm", "\x1B[5~", 4, true, KEY_ROLL_DOWN, 0},  // PageUp
      {"xterm", "\x1B[6~", 4, true, KEY_ROLL_UP, 0},    // PageDown
      {"xterm", "\x1B[6;2~", 6, true, KEY_ROLL_UP, S},
      {"xterm", "\x1B[Z", 3, true, KEY_TAB, S},
      {"xterm", "\x1BOM", 3, true, KEY_RETURN, 0},  // keypad Enter
      {"xterm", "\x1BOq", 3, true, 0x0131, 0},      // keypad 1
      {"xterm", "\x1BO2P", 4, true, 0x8200, S},     // older SHIFT+F1
      // screen and screen-256color (GNU screen, or tmux with that TERM).
      {"screen", "\x1B[1~", 4, true, KEY_HOME, 0},
      {"screen", "\x1B[4~", 4, true, KEY_HELP, 0},  // End
      {"screen", "\x1BOA", 3, true, KEY_UP, 0},
      {"screen", "\x1BOQ", 3, true, KEY_F2, 0},
      {"screen", "\x1B[20~", 5, true, KEY_F9, 0},
      // tmux sends the xterm forms with modifiers whatever TERM its panes have.
      {"tmux", "\x1B[1;2Q", 6, true, 0x8300, S},
      {"tmux", "\x1B[20;2~", 7, true, 0x8A00, S},
      {"tmux", "\x1B[3;2~", 6, true, KEY_DEL, S},
      {"tmux", "\x1B[1;5B", 6, true, KEY_DOWN, C},
      // The linux console.
      {"linux", "\x1B[[A", 4, true, KEY_F1, 0},
      {"linux", "\x1B[[B", 4, true, KEY_F2, 0},
      {"linux", "\x1B[[E", 4, true, KEY_F5, 0},
      {"linux", "\x1B[17~", 5, true, KEY_F6, 0},
      {"linux", "\x1B[25~", 5, true, 0x8200, S},  // SHIFT+F1
      {"linux", "\x1B[26~", 5, true, 0x8300, S},  // SHIFT+F2
      {"linux", "\x1B[28~", 5, true, 0x8400, S},
      {"linux", "\x1B[34~", 5, true, 0x8900, S},  // SHIFT+F8
      {"linux", "\x1B[1~", 4, true, KEY_HOME, 0},
      {"linux", "\x1B[4~", 4, true, KEY_HELP, 0},
      // rxvt.
      {"rxvt", "\x1B[7~", 4, true, KEY_HOME, 0},
      {"rxvt", "\x1B[8~", 4, true, KEY_HELP, 0},
      {"rxvt", "\x1B[a", 3, true, KEY_UP, S},
      {"rxvt", "\x1BOd", 3, true, KEY_LEFT, C},
      {"rxvt", "\x1B[2$", 4, true, KEY_INS, S},
      {"rxvt", "\x1B[3^", 4, true, KEY_DEL, C},
      // Numbers past any key's are kept at a limit, not overflowed.
      {"any", "\x1B[999999999999A", 15, true, KEY_UP, 0},
  };
  for (const Case& c : cases) check(c);
}

TEST(KeySequences, AltKeysAndUnknownSequences) {
  const Case cases[] = {
      // ESC right before a key: that key with Alt.
      {"any", "\x1Bq", 2, true, 0x1071, A},
      {"any", "\x1BQ", 2, true, 0x1051, S | A},
      {"any", "\x1B\r", 2, true, KEY_RETURN, A},
      {"any", "\x1B\x1B[A", 4, true, KEY_UP, A},
      // ESC ESC is ESC with Alt, whatever follows.
      {"any", "\x1B\x1B\x1B", 2, true, KEY_ESC, A},
      {"any", "\x1B\x1Bq", 2, true, KEY_ESC, A},
      {"xterm", "\x1B[1;3A", 6, true, KEY_UP, A},
      {"xterm", "\x1B[15;3~", 7, true, KEY_F5, A},
      {"xterm", "\x1B[1;9Q", 6, true, KEY_F2, A},         // Meta
      {"any", "\x1B\xE3\x81\x82", 4, true, KEY_TEXT, A},  // Alt and a character: dropped later
      // Sequences of no key here: read to the final byte and dropped whole.
      {"any", "\x1B[99~", 5, false, 0, 0},
      {"xterm", "\x1B[24~", 5, false, 0, 0},    // F12
      {"xterm", "\x1B[200~", 6, false, 0, 0},   // start of a paste
      {"xterm", "\x1B[I", 3, false, 0, 0},      // focus in
      {"xterm", "\x1B[?1;2c", 7, false, 0, 0},  // a device attributes answer
      {"xterm", "\x1B[1;2x", 6, false, 0, 0},
      {"xterm", "\x1BOZ", 3, false, 0, 0},
      {"linux", "\x1B[G", 3, false, 0, 0},  // keypad 5
      {"linux", "\x1B[[Z", 4, false, 0, 0},
      {"any", "\x1B[12;2 q", 8, false, 0, 0},  // an intermediate byte before the final
      // A broken sequence ends at the byte that cannot be in it; that byte is a key again.
      {"any", "\x1B[1\x01", 3, false, 0, 0},
      {"any", "\x1BO\r", 2, false, 0, 0},
  };
  for (const Case& c : cases) check(c);
}

TEST(KeySequences, UnfinishedSequencesWaitForTheirRest) {
  for (const char* start : {"\x1B", "\x1B[", "\x1B[1;", "\x1B[15", "\x1BO", "\x1B[[", "\x1B\x1B",
                            "\x1B\x1B[1", "\xE3\x81"}) {
    EXPECT_EQ(decode_key_bytes(start, false).length, 0u) << start + 1;
  }
  // Taken as they stand once no more comes: a lone ESC is the ESC key, the rest is dropped.
  DecodedKey esc = decode_key_bytes("\x1B", true);
  EXPECT_EQ(esc.length, 1u);
  EXPECT_TRUE(esc.has_key);
  EXPECT_EQ(esc.key.code, KEY_ESC);
  EXPECT_EQ(esc.key.shift, 0);
  for (const char* start : {"\x1B[", "\x1B[1;", "\x1BO", "\x1B[[", "\xE3\x81"}) {
    DecodedKey d = decode_key_bytes(start, true);
    EXPECT_EQ(d.length, std::string(start).size()) << start + 1;
    EXPECT_FALSE(d.has_key) << start + 1;
  }
  DecodedKey alt_esc = decode_key_bytes("\x1B\x1B", true);
  EXPECT_EQ(alt_esc.length, 2u);
  EXPECT_EQ(alt_esc.key.code, KEY_ESC);
  EXPECT_EQ(alt_esc.key.shift, A);
}

TEST(KeySequences, TheTerminalDescriptionComesFirst) {
  // A description that numbers its shifted function keys otherwise, and one sequence
  // outside the usual forms.
  const DescribedKeys described = {
      {.bytes = "\x1B[25~", .key = {0x8400, S}},
      {.bytes = "\x1B[11^x", .key = {KEY_F1, C}},
  };
  check({"described", "\x1B[25~", 5, true, 0x8400, S}, &described);
  check({"described", "\x1B[11^x", 6, true, KEY_F1, C}, &described);
  check({"described", "\x1B[26~", 5, true, 0x8300, S}, &described);  // built in
  // Its start waits for the rest, though the built-in forms would end it sooner.
  EXPECT_EQ(decode_key_bytes("\x1B[11^", false, &described).length, 0u);
  EXPECT_EQ(decode_key_bytes("\x1B[11^", true, &described).length, 5u);
}

// A terminal whose bytes come in pieces: each piece arrives `after_ms` after the one before.
struct Piece {
  int after_ms;
  const char* bytes;
};

// Reads keys once, as a backend does, with a byte source that hands over the next piece
// when it would have come within the time asked for (without sleeping).
std::vector<KeyEvent> read_pieces(const std::vector<Piece>& pieces, int timeout_ms) {
  size_t next = 0;
  const KeyByteReader::Fetch fetch = [&](int wait_ms, std::string& into) {
    if (next < pieces.size() && pieces[next].after_ms <= wait_ms) into += pieces[next++].bytes;
    return true;
  };
  KeyByteReader reader;
  std::vector<KeyEvent> keys;
  reader.read(timeout_ms, fetch, keys);
  return keys;
}

TEST(KeySequences, TheDelayTellsEscapeFromAltKeysAndSequences) {
  const struct {
    const char* what;
    std::vector<Piece> pieces;
    std::vector<KeyEvent> keys;
  } cases[] = {
      {"ESC alone", {{0, "\x1B"}}, {{KEY_ESC, 0}}},
      {"ESC, then q much later", {{0, "\x1B"}, {ESC_FOLLOW_MS + 40, "q"}}, {{KEY_ESC, 0}}},
      {"Alt+q in two pieces", {{0, "\x1B"}, {ESC_FOLLOW_MS / 2, "q"}}, {{0x1071, A}}},
      {"a sequence over a slow link",
       {{0, "\x1B["}, {SEQUENCE_REST_MS / 2, "1;2"}, {10, "Q"}},
       {{0x8300, S}}},
      {"a sequence that never ends", {{0, "\x1B[1;"}, {SEQUENCE_REST_MS + 50, "2Q"}}, {}},
      {"keys typed ahead", {{0, "q\x1B[B\r"}}, {{0x1071, 0}, {KEY_DOWN, 0}, {KEY_RETURN, 0}}},
  };
  for (const auto& c : cases) {
    const std::vector<KeyEvent> keys = read_pieces(c.pieces, 100);
    ASSERT_EQ(keys.size(), c.keys.size()) << c.what;
    for (size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(keys[i].code, c.keys[i].code) << c.what;
      EXPECT_EQ(keys[i].shift, c.keys[i].shift) << c.what;
    }
  }
}

// A run of ESCs of any length is keys of two bytes each, ESC with Alt, and an ESC left
// at its end is the ESC key once no more comes; no key takes more than two of them.
TEST(KeySequences, ALongRunOfEscIsEscWithAltTwoBytesAtATime) {
  for (const size_t run : {size_t{100000}, size_t{100001}}) {
    const std::string bytes(run, '\x1B');
    for (const bool complete : {false, true}) {
      std::string_view rest = bytes;
      size_t alt_escs = 0, escs = 0;
      while (!rest.empty()) {
        const DecodedKey d = decode_key_bytes(rest, complete);
        if (d.length == 0) break;
        ASSERT_TRUE(d.has_key);
        ASSERT_EQ(d.key.code, KEY_ESC);
        (d.key.shift == A ? alt_escs : escs) += 1;
        rest.remove_prefix(d.length);
      }
      // Unfinished, the last pair or ESC waits: ESC ESC [ A would be Up with Alt.
      const size_t waiting = complete ? 0 : 2 - run % 2;
      EXPECT_EQ(rest.size(), waiting) << run;
      EXPECT_EQ(alt_escs, (run - waiting) / 2) << run;
      EXPECT_EQ(escs, complete ? run % 2 : 0) << run;
    }
    const std::vector<KeyEvent> keys = read_pieces({{0, bytes.c_str()}}, 100);
    ASSERT_EQ(keys.size(), run / 2 + run % 2) << run;
    EXPECT_EQ(keys.back().shift, run % 2 ? 0 : A) << run;
  }
}

// A paste whose pieces come a little apart, for longer in all than an ESC may wait for
// its key: each ESC is timed from its own arrival, so no pair is split into ESC keys.
TEST(KeySequences, APasteInPiecesKeepsItsPairs) {
  constexpr int GAP_MS = ESC_FOLLOW_MS / 4;
  const std::vector<std::string> pieces = {"\x1B",     "\x1B\x1B", "\x1B\x1B", "\x1B\x1B",
                                           "\x1B\x1B", "\x1B\x1B", "\x1B"};
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  size_t next = 0;
  // Hands over the pieces that have come by the end of the wait, waiting in real time.
  const KeyByteReader::Fetch fetch = [&](int wait_ms, std::string& into) {
    const auto arrival = [&](size_t k) {
      return start + std::chrono::milliseconds(GAP_MS * static_cast<int>(k));
    };
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(wait_ms);
    if (next < pieces.size() && arrival(next) > Clock::now())
      std::this_thread::sleep_until(std::min(arrival(next), until));
    while (next < pieces.size() && arrival(next) <= Clock::now()) into += pieces[next++];
    return true;
  };
  KeyByteReader reader;
  std::vector<KeyEvent> keys;
  while (next < pieces.size()) reader.read(100, fetch, keys);
  reader.read(0, fetch, keys);
  ASSERT_EQ(keys.size(), 6u);
  for (const KeyEvent& k : keys) {
    EXPECT_EQ(k.code, KEY_ESC);
    EXPECT_EQ(k.shift, A);
  }
}

}  // namespace
