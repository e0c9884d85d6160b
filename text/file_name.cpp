#include "text/file_name.h"

#include "text/sjis.h"
#include "text/utf8.h"

SplitName split_file_name(std::string_view path) {
  SplitName s;
  const size_t slash = path.rfind('/');
  const size_t name_at = slash == std::string_view::npos ? 0 : slash + 1;
  s.dir = std::string(path.substr(0, name_at));
  const std::string_view name = path.substr(name_at);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) {
    s.base = std::string(name);
  } else {
    s.base = std::string(name.substr(0, dot));
    s.ext = std::string(name.substr(dot));
  }
  return s;
}

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD

unsigned char byte_at(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]); }

// Length of the well-formed UTF-8 character at s[i] (no overlong form, no surrogate,
// nothing past U+10FFFF), or 0 when there is none.
size_t utf8_length(std::string_view s, size_t i) {
  size_t end = i;
  return utf8_decode(s, &end) == UTF8_BROKEN ? 0 : end - i;
}

}  // namespace

std::string shown_name(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    const unsigned char b = byte_at(name, i);
    if (b < 0x20 || b == 0x7F) {
      shown += '^';
      shown += static_cast<char>(b == 0x7F ? '?' : b + 0x40);
      ++i;
      continue;
    }
    const size_t n = utf8_length(name, i);
    // U+0080-U+009F are C2 80 to C2 9F.
    const bool c1_control = n == 2 && b == 0xC2 && byte_at(name, i + 1) <= 0x9F;
    if (n == 0 || c1_control) {
      shown += REPLACEMENT;
      i += n == 0 ? 1 : n;
      continue;
    }
    shown += name.substr(i, n);
    i += n;
  }
  return shown;
}

std::string shown_name_sjis(std::string_view name) { return utf8_to_sjis(shown_name(name)); }
