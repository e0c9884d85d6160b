#include "console/sjis.h"

#include <gtest/gtest.h>

TEST(Sjis, CaseConversionLeavesDoubleByteCharacters) {
  struct Case {
    std::string in, lower, upper;
  } cases[] = {
      {"/NIF", "/nif", "/NIF"},
      {"\x82\x60\x82\x61" "A", "\x82\x60\x82\x61" "a", "\x82\x60\x82\x61" "A"},  // full-width letters stay
      {"\xB1" "A", "\xB1" "a", "\xB1" "A"},   // half-width katakana then A
      {"\x83\x41" "b", "\x83\x41" "b", "\x83\x41" "B"},  // trail byte 41h is not a letter
      {"ab\x81", "ab\x81", "AB\x81"},         // lead byte as the last byte
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    sjis_to_lower(s);
    EXPECT_EQ(s, c.lower);
    s = c.in;
    sjis_to_upper(s);
    EXPECT_EQ(s, c.upper);
    std::string buf = c.in;
    sjis_to_upper(buf.data());
    EXPECT_EQ(buf, c.upper);
  }
}

TEST(Sjis, ConvertsBothWaysAndMarksWhatHasNoForm) {
  EXPECT_EQ(sjis_to_utf8("\x82\xA0" "a\x87\x40"), "あa①");
  EXPECT_EQ(utf8_to_sjis("あa①"), "\x82\xA0" "a\x87\x40");
  EXPECT_EQ(sjis_to_utf8("a\x82"), "a\xEF\xBF\xBD");       // lead byte at the end
  EXPECT_EQ(sjis_to_utf8("\x82\x20z"), "\xEF\xBF\xBD z");  // bad trail byte survives
  EXPECT_EQ(utf8_to_sjis("a😀b"), "a?b");
  EXPECT_EQ(utf8_to_sjis("a\xC3" "b"), "a?b");
  EXPECT_EQ(SJ("ファイル無し"), utf8_to_sjis("ファイル無し"));
}
