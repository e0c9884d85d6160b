#include "shell/exit_error.h"

#include <gtest/gtest.h>

#include "text/sjis.h"

namespace {

TEST(ExitError, Lines) {
  const struct {
    int code;
    const char* detail;
    const char* line;
  } cases[] = {
      {EXIT_ERROR_NONE, "", ""},
      {EXIT_ERROR_NO_FILE_NAME, "", "ファイル名指定なし:"},
      {EXIT_ERROR_NO_FILE, "log/a b.txt", "ファイル無し:log/a b.txt"},
      {EXIT_ERROR_CANNOT_OPEN, "/tmp", "オープンできない:/tmp"},
      {EXIT_ERROR_NO_MEMORY, EXIT_DETAIL_OFFSET_TABLE, "ﾊﾞｯﾌｧﾒﾓﾘ が足りません:ﾊﾞｯﾌｧ"},
      {EXIT_ERROR_NO_MEMORY, EXIT_DETAIL_LINE_TABLE, "ﾊﾞｯﾌｧﾒﾓﾘ が足りません:ﾀｲﾄﾙ"},
      {EXIT_ERROR_UNKNOWN_KIND, "", "ファイル種別未対応:"},
      {EXIT_ERROR_NO_TITLES, "", "タイトルが見つからない:"},
      {7, "x", ""},
      // A name can neither drive the terminal nor split the line.
      {EXIT_ERROR_CANNOT_OPEN, "a\x1b]0;T\x07\x1b[2J\nb.log",
       "オープンできない:a^[]0;T^G^[[2J^Jb.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(exit_error_line(c.code, c.detail), c.line);
  }
  // Spoken, the line is Shift-JIS with the same stand-ins.
  EXPECT_EQ(exit_error_line_sjis(EXIT_ERROR_NO_FILE, "ログ\x1b[31m\n"),
            utf8_to_sjis("ファイル無し:ログ^[[31m^J"));
  EXPECT_EQ(exit_error_line_sjis(EXIT_ERROR_NONE, "x"), "");
  // The messages themselves are Shift-JIS, for the screen.
  EXPECT_EQ(exit_error_message(EXIT_ERROR_NO_FILE),
            "\x83\x74\x83\x40\x83\x43\x83\x8b\x96\xb3\x82\xb5");
}

}  // namespace
