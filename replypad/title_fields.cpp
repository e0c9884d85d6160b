/*
 * Cuts the message number, sender ID and title out of a title line and looks up the sender's
 * handle name, leaving all four in globals. The pad's template expansion reads those globals, so
 * read_title_fields has to run before an entry is built. The ID it cuts out is the key for the
 * search through an ID file loaded into a temporary memory block.
 */
#include "replypad/title_fields.h"

#include <algorithm>
#include <cstring>

#include "text/memory_blocks.h"
#include "text/sjis.h"

std::string g_msgNo;
std::string g_senderId;
std::string g_titleText;
std::string g_handleName;

namespace {

void drop_trailing_spaces(std::string& s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_line_end(char c) { return c == '\r' || c == '\n'; }

// Bytes of the character that begins with `c`: two for a double-byte lead byte.
size_t char_width(char c) { return is_double_byte_first(static_cast<unsigned char>(c)) ? 2 : 1; }

}  // namespace

void reset_title_fields() {
  g_msgNo.clear();
  g_senderId.clear();
  g_titleText.clear();
  g_handleName.clear();
}

std::string extract_field(const FieldSpec& field, std::string_view line) {
  // A field never holds the line end.
  line = line.substr(0, std::min(line.find_first_of("\r\n"), line.size()));
  const size_t start = field.start > 0 ? static_cast<size_t>(field.start - 1) : 0;
  if (start >= line.size() || field.length <= 0) return std::string();
  const size_t limit = std::min(line.size(), start + static_cast<size_t>(field.length));
  // The columns are bytes, but a field holds whole characters only: one that sticks out
  // at either edge (or a lead byte without its second byte at the line's end) stays out.
  size_t begin = 0;
  while (begin < start) begin += char_width(line[begin]);
  // With "ab漢字", start 3 falls inside 漢, so begin steps 0, 1, 2, 4. For length 2 the limit is 5; 字
  // would end at 6, so the field is empty.
  size_t end = begin;
  while (end < limit && end + char_width(line[end]) <= limit) end += char_width(line[end]);
  std::string out(line.substr(begin, end - begin));
  drop_trailing_spaces(out);
  return out;
}

bool find_handle_name(BlockHandle ids, std::string_view id, std::string& name) {
  if (id.empty()) return false;
  const char* data = block_data(ids);
  if (!data) return false;
  std::string_view text(data, block_text_length(ids));
  if (const void* nul = std::memchr(text.data(), '\0', text.size()))
    text = text.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - text.data()));
  size_t p = 0;
  while (p < text.size()) {
    while (p < text.size() && is_blank(text[p])) ++p;
    const size_t after = p + id.size();
    // The ID must be followed by a blank, a line end, ";" or the end of the text, so "AB1" does
    // not match a line for "AB12".
    const bool whole =
        text.compare(p, id.size(), id) == 0 && (after >= text.size() || is_blank(text[after]) ||
                                                is_line_end(text[after]) || text[after] == ';');
    if (whole) {
      std::string value;
      // TABs are dropped wherever they stand, but spaces are kept; the caller trims those at the
      // end. A listed ID without a name yields an empty name and still counts as found.
      for (size_t k = after; k < text.size() && !is_line_end(text[k]) && text[k] != ';'; ++k)
        if (text[k] != '\t') value.push_back(text[k]);
      name = std::move(value);
      return true;
    }
    const size_t lf = text.find('\n', p);
    if (lf == std::string_view::npos) break;
    p = lf + 1;
  }
  return false;
}

void read_title_fields(std::string_view line, const std::vector<std::string>& id_files) {
  g_msgNo = extract_field(g_msgNoField, line);
  g_senderId = extract_field(g_idField, line);
  g_titleText = extract_field(g_titleField, line);
  g_handleName = g_senderId;

  const BlockHandle ids = alloc_block(ID_BLOCK_SIZE);
  if (ids == 0) return;
  for (const std::string& path : id_files) {
    if (load_file_to_block(path, ID_BLOCK_SIZE, ids) == 0) continue;
    std::string name;
    if (find_handle_name(ids, g_senderId, name)) g_handleName = name;
    // The first file that loads settles the matter, even when it does not list the ID.
    break;
  }
  free_block(ids);
  drop_trailing_spaces(g_handleName);
  g_handleName.resize(sjis_prefix_length(g_handleName, HANDLE_NAME_MAX));
  // Cutting at HANDLE_NAME_MAX can leave a space as the last byte, so the trimming is repeated.
  drop_trailing_spaces(g_handleName);
}
