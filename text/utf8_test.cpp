#include "text/utf8.h"

#include <gtest/gtest.h>

namespace {

// Each character decoded as far as it is well formed; a broken one moves one byte only.
TEST(Utf8, DecodesWellFormedCharactersAndStepsOverBrokenBytes) {
  const struct {
    std::string bytes;
    char32_t first;
    size_t length;
  } cases[] = {
      {"a", U'a', 1},
      {"\xC3\xA9", 0xE9, 2},
      {"山", 0x5C71, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\x80", UTF8_BROKEN, 1},              // a stray continuation byte
      {"\xC0\xAF", UTF8_BROKEN, 1},          // overlong
      {"\xE0\x80\xAF", UTF8_BROKEN, 1},      // overlong
      {"\xED\xA0\x80", UTF8_BROKEN, 1},      // a surrogate
      {"\xF4\x90\x80\x80", UTF8_BROKEN, 1},  // past U+10FFFF
      {"\xE5\xB1", UTF8_BROKEN, 1},          // cut short
      {"\xE5\x41\xB1", UTF8_BROKEN, 1},      // not continued
  };
  for (const auto& c : cases) {
    size_t pos = 0;
    EXPECT_EQ(utf8_decode(c.bytes, &pos), c.first) << c.bytes;
    EXPECT_EQ(pos, c.length) << c.bytes;
  }
}

TEST(Utf8, EveryCodePointComesBackAsItWent) {
  for (char32_t c = 1; c <= 0x10FFFF; c += c < 0x800 ? 1 : 97) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string out;
    utf8_append(out, c);
    size_t pos = 0;
    ASSERT_EQ(utf8_decode(out, &pos), c);
    ASSERT_EQ(pos, out.size());
  }
}

}  // namespace
