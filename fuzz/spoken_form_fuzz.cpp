// The spoken form of any bytes: valid UTF-8 without control bytes, within the bound of
// readings/spoken_form.h, and the same for the same text.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "readings/spoken_form.h"
#include "text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string spoken = spoken_form(text);
  fuzz_check(spoken.size() <= size * SPOKEN_FORM_GROWTH);
  for (size_t pos = 0; pos < spoken.size();) {
    fuzz_check(static_cast<unsigned char>(spoken[pos]) >= 0x20);
    fuzz_check(utf8_decode(spoken, &pos) != UTF8_BROKEN);
  }
  fuzz_check(spoken_form(text) == spoken);
  return 0;
}
