/*
 * Turns an exit code into its Shift-JIS message and joins that, a colon and the displayable detail
 * into one line; the UTF-8 line converts the message, the Shift-JIS line takes it as it is.
 */
#include "shell/exit_error.h"

#include <cstdio>

#include "text/file_name.h"
#include "text/sjis.h"

const std::string& exit_error_message(int code) {
  // Static because the function returns a reference, which has to stay valid after the call.
  static const std::string none;
  switch (code) {
    case EXIT_ERROR_NO_FILE_NAME: return SJ("ファイル名指定なし");
    case EXIT_ERROR_NO_FILE: return SJ("ファイル無し");
    case EXIT_ERROR_CANNOT_OPEN: return SJ("オープンできない");
    case EXIT_ERROR_NO_MEMORY: return SJ("ﾊﾞｯﾌｧﾒﾓﾘ が足りません");
    case EXIT_ERROR_UNKNOWN_KIND: return SJ("ファイル種別未対応");
    case EXIT_ERROR_NO_TITLES: return SJ("タイトルが見つからない");
    default: return none;
  }
}

std::string exit_error_line(int code, std::string_view detail_utf8) {
  const std::string& message = exit_error_message(code);
  if (message.empty()) return std::string();
  return sjis_to_utf8(message) + ":" + shown_name(detail_utf8);
}

std::string exit_error_line_sjis(int code, std::string_view detail_utf8) {
  const std::string& message = exit_error_message(code);
  if (message.empty()) return std::string();
  return message + ":" + shown_name_sjis(detail_utf8);
}

void print_exit_error(int code, std::string_view detail_utf8) {
  // A code without a message still writes the line end.
  std::fprintf(stderr, "%s\n", exit_error_line(code, detail_utf8).c_str());
}
