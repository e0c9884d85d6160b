// The viewer's exit errors: a code, its message and a detail, printed as one line
// "message:detail" after the screen has been given back.
#pragma once

#include <string>
#include <string_view>

enum ExitError : int {
  EXIT_ERROR_NONE = 0,
  EXIT_ERROR_NO_FILE_NAME = 1,  // "ファイル名指定なし", no detail
  EXIT_ERROR_NO_FILE = 2,       // "ファイル無し", the file name
  EXIT_ERROR_CANNOT_OPEN = 3,   // "オープンできない", the file name
  EXIT_ERROR_NO_MEMORY = 4,     // "ﾊﾞｯﾌｧﾒﾓﾘ が足りません", which table
  EXIT_ERROR_UNKNOWN_KIND = 5,  // "ファイル種別未対応", no detail
  EXIT_ERROR_NO_TITLES = 6,     // "タイトルが見つからない", no detail
};

// Details of error 4 (UTF-8): the offset table, the line-number table, the threads'
// parents.
inline constexpr const char* EXIT_DETAIL_OFFSET_TABLE = "ﾊﾞｯﾌｧ";
inline constexpr const char* EXIT_DETAIL_LINE_TABLE = "ﾀｲﾄﾙ";
inline constexpr const char* EXIT_DETAIL_THREAD_TABLE = "ｽﾚｯﾄﾞ";

// The message of a code in Shift-JIS; empty for 0 or an unknown code.
const std::string& exit_error_message(int code);

// "message:detail" in UTF-8, for the terminal; `detail_utf8` is a file name as given or
// one of the details above, shown as every name is (shown_name: control characters as
// visible stand-ins), so that a name can neither drive the terminal nor split the line.
// Empty for code 0.
std::string exit_error_line(int code, std::string_view detail_utf8);
// The same line in Shift-JIS, as it is spoken.
std::string exit_error_line_sjis(int code, std::string_view detail_utf8);
// Writes exit_error_line and a line end to standard error, as batch mode reports.
void print_exit_error(int code, std::string_view detail_utf8);
