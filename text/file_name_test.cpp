/*
 * Checks the printable form of names, first over a table of plain, control and malformed inputs,
 * then in Shift-JIS.
 */
#include "text/file_name.h"

#include <gtest/gtest.h>

#include "text/sjis.h"

namespace {

TEST(ShownName, ControlCharactersBecomeVisibleStandIns) {
  const struct {
    const char* what;
    // A std::string can hold the NUL row, given with its length. Some literals are split after a
    // hex escape because a following hex digit would join it: "\x9b2J" would read as the escape
    // 9B2h.
    std::string name, shown;
  } cases[] = {
      {"plain", "log/a b.kzd", "log/a b.kzd"},
      {"Japanese", "ログ/会議室.log", "ログ/会議室.log"},
      {"escape sequences", "\x1b]0;T\x07\x1b[2J.kzd", "^[]0;T^G^[[2J.kzd"},
      {"newline, CR, TAB", "a\nb\rc\td", "a^Jb^Mc^Id"},
      {"NUL and 1Fh", std::string("a\0b\x1f", 4), "a^@b^_"},
      {"DEL", "a\x7f", "a^?"},
      {"a caret of its own stays", "a^b", "a^b"},
      {"C1 CSI U+009B",
       "a\xc2\x9b"
       "2J",
       "a\xef\xbf\xbd"
       "2J"},
      {"U+00A0 is no control",
       "a\xc2\xa0"
       "b",
       "a\xc2\xa0"
       "b"},
      {"raw 9Bh byte",
       "a\x9b"
       "2J",
       "a\xef\xbf\xbd"
       "2J"},
      {"Shift-JIS name", "\x83\x8d\x83\x4f.log",
       "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
       "O.log"},
      {"cut sequence at the end", "a\xe3\x83", "a\xef\xbf\xbd\xef\xbf\xbd"},
      {"overlong ESC", "\xc1\x9b", "\xef\xbf\xbd\xef\xbf\xbd"},
      {"surrogate", "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {"four bytes", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(shown_name(c.name), c.shown);
    // Nothing below 20h or at 7Fh is left, in either form.
    for (const std::string& s : {shown_name(c.name), shown_name_sjis(c.name)})
      for (const char ch : s) EXPECT_TRUE(static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7f);
  }
}

TEST(ShownName, ShiftJisFormForTheScreenAndSpeech) {
  // The expected text goes through the same converter, so this tests the caret forms and not the
  // conversion itself.
  EXPECT_EQ(shown_name_sjis("会議\x1b[31m\n.log"), utf8_to_sjis("会議^[[31m^J.log"));
  EXPECT_EQ(shown_name_sjis("a\xc2\x9b"
                            "b"),
            "a?b");
}

}  // namespace
