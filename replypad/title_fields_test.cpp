// Cutting a field out of a title line by byte columns, with double-byte characters where
// the columns fall.
#include "replypad/title_fields.h"

#include <gtest/gtest.h>

#include "text/sjis.h"

namespace {

TEST(ExtractField, NeverSplitsADoubleByteCharacter) {
  // "ab" then 漢 at bytes 2-3, 字 at 4-5, then "c  " and a line end.
  const std::string line = "ab" + utf8_to_sjis("漢字") + "c  \r\n";
  struct Case {
    const char* what;
    FieldSpec field;
    std::string expected;  // UTF-8
  } cases[] = {
      {"whole characters", {3, 4}, "漢字"},
      {"the last column holds a lead byte", {3, 3}, "漢"},
      {"the first column holds a second byte", {4, 3}, "字"},
      {"both edges inside characters", {4, 2}, ""},
      {"one column on a lead byte", {3, 1}, ""},
      {"ASCII before and after", {2, 5}, "b漢字"},
      {"to the end, trailing spaces and the line end left out", {5, 40}, "字c"},
      {"beyond the line", {9, 3}, ""},
      {"a start below 1 counts from the first column", {0, 3}, "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(extract_field(c.field, line), utf8_to_sjis(c.expected));
  }
}

TEST(ExtractField, BrokenShiftJisAtTheCut) {
  const struct {
    const char* what;
    std::string line;
    FieldSpec field;
    std::string expected;  // bytes
  } cases[] = {
      {"a lead byte that ends the line", "abc\x82", {1, 10}, "abc"},
      {"a lead byte before the line end", "abc\x82\r\n", {1, 10}, "abc"},
      {"a lead byte with an invalid second byte is one character", "a\x82\x20z", {1, 2}, "a"},
      {"half-width katakana are single bytes", "\xB1\xB2\xB3", {2, 1}, "\xB2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(extract_field(c.field, c.line), c.expected);
  }
}

}  // namespace
