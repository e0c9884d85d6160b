#include "text/setting_lookup.h"

#include <cstring>

#include "text/sjis.h"

namespace {

// The loaded text of a block: it ends at its loaded length or at its first NUL.
std::string_view loaded_text(BlockHandle handle) {
  const char* data = block_data(handle);
  if (!data) return {};
  size_t length = block_text_length(handle);
  if (const void* nul = std::memchr(data, '\0', length))
    length = static_cast<size_t>(static_cast<const char*>(nul) - data);
  return {data, length};
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_line_end(char c) { return c == '\r' || c == '\n'; }

// Position just past the line end that begins at `p` (CR LF, LF or a lone CR).
size_t past_line_end(std::string_view text, size_t p) {
  if (p >= text.size()) return text.size();
  if (text[p] == '\r' && p + 1 < text.size() && text[p + 1] == '\n') return p + 2;
  return p + 1;
}

// Position of the value of the first line from `start` on that begins with `key`, or
// npos when no line does.
size_t find_key(std::string_view text, size_t start, std::string_view key) {
  size_t p = start;
  while (p < text.size()) {
    while (p < text.size() && is_blank(text[p])) ++p;
    if (text.compare(p, key.size(), key) == 0 && p + key.size() <= text.size()) {
      return p + key.size();
    }
    const size_t lf = text.find('\n', p);
    if (lf == std::string_view::npos) break;
    p = lf + 1;
  }
  return std::string_view::npos;
}

void copy_cut(std::string_view s, char* out, size_t size) {
  if (size == 0) return;
  const size_t n = sjis_prefix_length(s, size - 1);
  std::memcpy(out, s.data(), n);
  out[n] = '\0';
}

}  // namespace

size_t find_setting(BlockHandle handle, size_t start, std::string_view key, std::string& value) {
  const std::string_view text = loaded_text(handle);
  size_t p = find_key(text, start, key);
  if (p == std::string_view::npos) return 0;
  std::string v;
  while (p < text.size() && !is_line_end(text[p]) && text[p] != ';') {
    if (text[p] != '\t') v.push_back(text[p]);
    ++p;
  }
  value = std::move(v);
  if (p < text.size() && text[p] == ';') return p + 1;
  return past_line_end(text, p);
}

size_t find_setting(BlockHandle handle, size_t start, std::string_view key, char* value,
                    size_t size) {
  std::string v;
  const size_t found = find_setting(handle, start, key, v);
  if (found) copy_cut(v, value, size);
  return found;
}

size_t find_raw_setting(BlockHandle handle, size_t start, std::string_view key,
                        std::string& value) {
  const std::string_view text = loaded_text(handle);
  size_t p = find_key(text, start, key);
  if (p == std::string_view::npos) return 0;
  const size_t from = p;
  while (p < text.size() && !is_line_end(text[p])) ++p;
  value.assign(text.substr(from, p - from));
  return past_line_end(text, p);
}

size_t find_raw_setting(BlockHandle handle, size_t start, std::string_view key, char* value,
                        size_t size) {
  std::string v;
  const size_t found = find_raw_setting(handle, start, key, v);
  if (found) copy_cut(v, value, size);
  return found;
}

size_t read_block_line(BlockHandle handle, size_t position, std::string& line) {
  const std::string_view text = loaded_text(handle);
  size_t p = position < text.size() ? position : text.size();
  const size_t from = p;
  while (p < text.size() && !is_line_end(text[p])) ++p;
  const std::string_view whole = text.substr(from, p - from);
  line.assign(whole.substr(0, sjis_prefix_length(whole, BLOCK_LINE_MAX)));
  // The rest of a CR-ended line runs to its LF, so text with CR LF ends moves on at the LF;
  // with no LF after it the line is the last one.
  const size_t lf = text.find('\n', p);
  return lf != std::string_view::npos ? lf + 1 : text.size();
}

size_t read_block_line(BlockHandle handle, size_t position, char* line, size_t size) {
  std::string l;
  const size_t next = read_block_line(handle, position, l);
  copy_cut(l, line, size);
  return next;
}

bool setting_word_is(std::string_view value, std::string_view word) {
  if (value.size() != word.size()) return false;
  for (size_t i = 0; i < value.size(); ++i) {
    const auto lower = [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(value[i]) != lower(word[i])) return false;
  }
  return true;
}
