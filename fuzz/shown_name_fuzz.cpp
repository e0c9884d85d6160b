// The safe form of a name over any bytes, compared with a model built on the C library's
// own UTF-8 decoder (mbrtowc in C.UTF-8, up to U+10FFFF): control bytes in caret
// notation, the C1 controls and every byte that does not begin a well-formed character as
// U+FFFD, all else kept. The Shift-JIS form holds no control byte either.
#include <clocale>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "text/file_name.h"

namespace {

std::string model(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size();) {
    const unsigned char b = static_cast<unsigned char>(name[i]);
    if (b < 0x20 || b == 0x7F) {
      out += '^';
      out += static_cast<char>(b == 0x7F ? '?' : b + 0x40);
      ++i;
      continue;
    }
    std::mbstate_t state{};
    wchar_t wc = 0;
    const size_t n = std::mbrtowc(&wc, name.data() + i, name.size() - i, &state);
    // The C library also takes forms past U+10FFFF, which are no UTF-8.
    const bool broken = n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2) ||
                        static_cast<unsigned long>(wc) > 0x10FFFF;
    const bool c1_control = !broken && wc >= 0x80 && wc <= 0x9F;
    if (broken || c1_control) {
      out += "\xEF\xBF\xBD";
      // A C1 control is one character of two bytes; a broken byte is one byte.
      i += c1_control ? 2 : 1;
      continue;
    }
    out.append(name.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool utf8 = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
  fuzz_check(utf8);
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const std::string shown = shown_name(name);
  fuzz_check(shown == model(name));
  for (const std::string& s : {shown, shown_name_sjis(name)})
    for (const char c : s) fuzz_check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  return 0;
}
