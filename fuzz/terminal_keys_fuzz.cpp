// The terminal key decoders: bytes as a terminal sends them, decoded key by key until
// none are left, and ncurses results (value, key-code flag, key name) translated.
#include <string>
#include <string_view>

#include "console/key_sequences.h"
#include "console/terminal_keys.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (bool complete : {false, true}) {
    std::string_view rest = bytes;
    while (!rest.empty()) {
      const size_t used = decode_key_bytes(rest, complete).length;
      fuzz_check(used <= rest.size());
      if (used == 0) {
        fuzz_check(!complete);  // only an unfinished sequence waits for more
        break;
      }
      rest.remove_prefix(used);
    }
  }
  // The same bytes as ncurses results: a 32-bit value, a flag, and a name.
  for (size_t at = 0; at + 5 <= size; at += 5) {
    uint32_t bits = 0;
    for (size_t k = 0; k < 4; ++k) bits = bits << 8 | data[at + k];
    const int value = static_cast<int>(bits);
    const bool is_key_code = data[at + 4] & 1;
    const std::string name(bytes.substr(at, size - at < 12 ? size - at : 12));
    KeyEvent key{};
    translate_terminal_key(value, is_key_code, (data[at + 4] & 2) ? name.c_str() : nullptr, &key);
  }
  return 0;
}
