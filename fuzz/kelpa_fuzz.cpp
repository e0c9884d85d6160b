// kelpa's fields and template expansion: a definition file, a title line, an ID file and
// the message's lines, all from the input. The settings, the title fields, every
// template line and the whole pad entry must be made without a fault.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "console/memory_blocks.h"
#include "fuzz_support.h"
#include "replypad/kelpa_settings.h"
#include "replypad/pad_file.h"
#include "replypad/title_fields.h"

namespace {

// The text as a file in memory, kept open as long as its name is used.
struct TextFile {
  explicit TextFile(const std::string& text)
      : file(reinterpret_cast<const uint8_t*>(text.data()), text.size()) {}
  MemoryFile file;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const char action = in.ConsumeIntegral<char>();
  const TextFile definition(in.ConsumeRandomLengthString(8192));
  const std::string title_line = in.ConsumeRandomLengthString(512);
  const TextFile ids(in.ConsumeRandomLengthString(4096));
  std::vector<std::string> message;
  while (in.remaining_bytes() > 0 && message.size() < 600)
    message.push_back(in.ConsumeRandomLengthString(600));

  reset_kelpa_settings();
  reset_title_fields();
  const BlockHandle block = alloc_block(DEFINITION_BLOCK_SIZE);
  fuzz_check(block != 0);
  load_file_to_block(definition.file.path(), DEFINITION_BLOCK_SIZE, block);
  apply_kelpa_settings(block);
  read_template(block, action);
  read_title_fields(title_line, {ids.file.path()});
  for (const std::string& line : g_template) expand_template(line);
  build_pad_entry(message);
  parse_field_spec(title_line, 1);
  parse_field_spec(title_line, 2);
  editor_command_line(g_editorFormat, title_line);
  fuzz_check(free_block(block) == 1);
  return 0;
}
