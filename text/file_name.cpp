/*
 * Splits paths by plain byte search and rewrites names for display in one forward pass. Each
 * length check rests on the UTF-8 decoder, with 0 meaning no acceptable character; the Shift-JIS
 * form converts the text only after its controls are replaced.
 */
#include "text/file_name.h"

#include <algorithm>

#include "text/sjis.h"
#include "text/utf8.h"

SplitName split_file_name(std::string_view path) {
  SplitName s;
  const size_t slash = path.rfind('/');
  const size_t name_at = slash == std::string_view::npos ? 0 : slash + 1;
  s.dir = std::string(path.substr(0, name_at));
  const std::string_view name = path.substr(name_at);
  const size_t dot = name.rfind('.');
  // "a.tar.gz" gives "a.tar" and ".gz"; ".profile" stays whole, and a path ending in "/" leaves
  // both parts empty.
  if (dot == std::string_view::npos || dot == 0) {
    s.base = std::string(name);
  } else {
    s.base = std::string(name.substr(0, dot));
    s.ext = std::string(name.substr(dot));
  }
  return s;
}

namespace {

unsigned char byte_at(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]); }

}  // namespace

size_t utf8_character_length(std::string_view s, size_t i) {
  size_t end = i;
  return utf8_decode(s, &end) == UTF8_BROKEN ? 0 : end - i;
}

bool is_utf8(std::string_view s) {
  // A length of 0 returns before i += n, so the loop cannot stall; empty text passes.
  for (size_t i = 0, n = 0; i < s.size(); i += n)
    if ((n = utf8_character_length(s, i)) == 0) return false;
  return true;
}

// `i` must be below s.size(), as byte_at checks no bounds.
size_t printable_character_length(std::string_view s, size_t i) {
  const unsigned char b = byte_at(s, i);
  if (b < 0x20 || b == 0x7F) return 0;
  const size_t n = utf8_character_length(s, i);
  // U+0080-U+009F are C2 80 to C2 9F.
  if (n == 2 && b == 0xC2 && byte_at(s, i + 1) <= 0x9F) return 0;
  return n;
}

std::string shown_name(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    const unsigned char b = byte_at(name, i);
    if (const size_t n = printable_character_length(name, i); n > 0) {
      shown += name.substr(i, n);
      i += n;
    } else if (b < 0x20 || b == 0x7F) {
      shown += '^';
      // ESC, 1Bh + 40h, gives 5Bh "["; DEL would pass 7Fh, hence its own case.
      shown += static_cast<char>(b == 0x7F ? '?' : b + 0x40);
      ++i;
    } else {
      // A C1 control as one stand-in, and each byte that starts no character.
      shown += UTF8_REPLACEMENT;
      // A C1 control skips both its bytes; a broken byte has length 0, raised to 1 so the loop
      // advances.
      i += std::max<size_t>(utf8_character_length(name, i), 1);
    }
  }
  return shown;
}

std::string shown_name_sjis(std::string_view name) { return utf8_to_sjis(shown_name(name)); }
