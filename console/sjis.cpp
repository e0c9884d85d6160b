#include "console/sjis.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

void convert_case(char* s, bool upper) {
  for (unsigned char* p = reinterpret_cast<unsigned char*>(s); *p; ++p) {
    if (is_sjis_lead(*p)) {
      if (p[1] == '\0') return;
      ++p;
    } else if (upper && *p >= 'a' && *p <= 'z') {
      *p = static_cast<unsigned char>(*p - 'a' + 'A');
    } else if (!upper && *p >= 'A' && *p <= 'Z') {
      *p = static_cast<unsigned char>(*p - 'A' + 'a');
    }
  }
}

void convert_case(std::string& s, bool upper) {
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (is_sjis_lead(c)) {
      ++i;
    } else if (upper && c >= 'a' && c <= 'z') {
      s[i] = static_cast<char>(c - 'a' + 'A');
    } else if (!upper && c >= 'A' && c <= 'Z') {
      s[i] = static_cast<char>(c - 'A' + 'a');
    }
  }
}

// One iconv descriptor per direction, opened on first use and kept for the run.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts `in`; on a byte that cannot be converted, appends `replacement` and skips
  // `skip(in)` bytes.
  template <typename Skip>
  std::string run(std::string_view in, std::string_view replacement, Skip skip) {
    std::string out;
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    out.reserve(in.size() * 3 / 2 + 8);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char chunk[1024];
    while (left > 0) {
      char* dst = chunk;
      size_t room = sizeof chunk;
      size_t r = iconv(cd_, &src, &left, &dst, &room);
      out.append(chunk, static_cast<size_t>(dst - chunk));
      if (r != static_cast<size_t>(-1)) break;
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: an unconvertible or incomplete sequence.
      out.append(replacement);
      size_t n = std::min(left, skip(std::string_view(src, left)));
      src += n;
      left -= n;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }

 private:
  iconv_t cd_;
};

}  // namespace

size_t sjis_prefix_length(std::string_view s, size_t max) {
  if (s.size() <= max) return s.size();
  size_t k = 0;
  while (k < max) {
    const size_t step = is_sjis_lead(static_cast<unsigned char>(s[k])) ? 2 : 1;
    if (k + step > max) break;
    k += step;
  }
  return k;
}

void sjis_to_upper(char* s) { convert_case(s, true); }
void sjis_to_lower(char* s) { convert_case(s, false); }
void sjis_to_upper(std::string& s) { convert_case(s, true); }
void sjis_to_lower(std::string& s) { convert_case(s, false); }

std::string sjis_to_utf8(std::string_view sjis) {
  static Converter conv("UTF-8", "CP932");
  // A lead byte with a trail byte that makes no character costs both bytes, as the
  // pair is one cell wide on the screen; a lone bad byte costs one.
  return conv.run(sjis, "\xEF\xBF\xBD", [](std::string_view rest) -> size_t {
    unsigned char b = static_cast<unsigned char>(rest[0]);
    bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    if (lead && rest.size() >= 2) {
      unsigned char t = static_cast<unsigned char>(rest[1]);
      if (t >= 0x40 && t <= 0xFC && t != 0x7F) return 2;
    }
    return 1;
  });
}

std::string utf8_to_sjis(std::string_view utf8) {
  static Converter conv("CP932", "UTF-8");
  return conv.run(utf8, "?", [](std::string_view rest) -> size_t {
    unsigned char b = static_cast<unsigned char>(rest[0]);
    size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    // A broken sequence skips only its first byte, so the next character survives.
    for (size_t i = 1; i < n; ++i) {
      if (i >= rest.size() || (static_cast<unsigned char>(rest[i]) & 0xC0) != 0x80) return 1;
    }
    return n;
  });
}

bool is_double_byte_first(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

bool sjis_to_jis(unsigned lead, unsigned trail, unsigned* j1, unsigned* j2) {
  if (lead > 0xFF || !is_double_byte_first(static_cast<unsigned char>(lead))) return false;
  if (trail < 0x40 || trail > 0xFC || trail == 0x7F) return false;
  unsigned r = lead;
  if (r >= 0xA0) r -= 0x40;
  r -= 0x70;
  unsigned t = trail;
  if (t >= 0x80) t -= 1;
  r = 2 * r - 1;
  if (t >= 0x9E) {
    r += 1;
    t -= 0x5E;
  }
  *j1 = r;
  *j2 = t - 0x1F;
  return true;
}

void cut_to_width(char* s, int n) {
  int k = 0;
  while (s[k] != '\0') {
    if (is_double_byte_first(static_cast<unsigned char>(s[k]))) {
      // A lead byte right before the zero is cut like a character that does not fit.
      if (k >= n - 1 || s[k + 1] == '\0') {
        s[k] = '\0';
        return;
      }
      k += 2;
    } else {
      if (k >= n) {
        s[k] = '\0';
        return;
      }
      ++k;
    }
  }
}
