// find_setting and read_block_line over any definition file: the first input byte
// splits off a key, the rest is the file. Lookups must stay within the loaded text, and
// values and lines within their buffers.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "settings/settings.h"
#include "text/memory_blocks.h"
#include "text/setting_lookup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t key_length = data[0] % 16 < size - 1 ? data[0] % 16 : size - 1;
  const std::string key(reinterpret_cast<const char*>(data + 1), key_length);
  MemoryFile file(data + 1 + key_length, size - 1 - key_length);

  const size_t limit = 64 * 1024;
  BlockHandle block = alloc_block(limit);
  fuzz_check(block != 0);
  const size_t loaded = load_file_to_block(file.path(), limit, block);
  fuzz_check(loaded == block_text_length(block) && loaded <= limit);
  // The text ends at its first NUL byte.
  const size_t text_end = strnlen(block_data(block), loaded);

  std::string value;
  char small[8] = "";  // a lookup that finds nothing leaves it as it was
  for (size_t at = 0, rounds = 0; rounds < 64; ++rounds) {
    const size_t next = find_setting(block, at, key, value);
    find_setting(block, at, key, small, sizeof small);
    fuzz_check(strnlen(small, sizeof small) < sizeof small);
    std::string raw;
    find_raw_setting(block, at, key, raw);
    if (next == 0 || next <= at) break;
    fuzz_check(next <= text_end + 1);
    at = next;
  }
  std::string line;
  char buf[32] = "";
  for (size_t at = 0, lines = 0; at < text_end && lines < 100000; ++lines) {
    const size_t next = read_block_line(block, at, line);
    fuzz_check(line.size() <= BLOCK_LINE_MAX);
    read_block_line(block, at, buf, sizeof buf);
    fuzz_check(strnlen(buf, sizeof buf) < sizeof buf);
    fuzz_check(next > at && next <= text_end);
    at = next;
  }
  // Every key the viewer knows, taken from this file.
  apply_definitions(block);
  fuzz_check(free_block(block) == 1);
  return 0;
}
