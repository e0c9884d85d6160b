// kelpa's fields and template expansion: a definition file, a title line, an ID file and
// the message's lines, all from the input. The settings, the title fields, every
// template line and the whole pad entry must be made without a fault, and each field
// cut from the title line must be the whole characters inside its columns.
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "replypad/kelpa_settings.h"
#include "replypad/pad_file.h"
#include "replypad/title_fields.h"
#include "text/memory_blocks.h"
#include "text/sjis.h"

namespace {

// The model of a field: the characters (stepped over from the line's start, two bytes for
// a lead byte) that lie wholly inside the field's columns, before the line end, with the
// trailing spaces dropped.
std::string model_field(const FieldSpec& field, const std::string& title_line) {
  const std::string line = title_line.substr(0, title_line.find_first_of("\r\n"));
  const long first = field.start > 0 ? field.start - 1 : 0;
  const long last = first + field.length;  // one past the field's last column
  std::string out;
  for (long k = 0; k < static_cast<long>(line.size());) {
    const long width = is_double_byte_first(static_cast<unsigned char>(line[k])) ? 2 : 1;
    if (k >= first && k + width <= last && k + width <= static_cast<long>(line.size()))
      out.append(line, static_cast<size_t>(k), static_cast<size_t>(width));
    k += width;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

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
  fuzz_check(g_msgNo == model_field(g_msgNoField, title_line));
  fuzz_check(g_senderId == model_field(g_idField, title_line));
  fuzz_check(g_titleText == model_field(g_titleField, title_line));
  for (const std::string& line : g_template) expand_template(line);
  build_pad_entry(message);
  parse_field_spec(title_line, 1);
  parse_field_spec(title_line, 2);
  editor_command_line(g_editorFormat, title_line);
  fuzz_check(free_block(block) == 1);
  return 0;
}
