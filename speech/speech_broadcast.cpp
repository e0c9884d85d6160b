/*
 * Builds one broadcast line and leaves opening and writing to append_line_nonblocking().
 */
#include "speech/speech_broadcast.h"

#include <cstdio>

#include "speech/speech_driver.h"
#include "speech/speech_line_file.h"

bool broadcast_line(const std::string& path, std::string_view sjis, SpeechLevel level) {
  // A 16-bit level gives four digits; with tab and terminator, 6 bytes.
  char head[8];
  std::snprintf(head, sizeof head, "%04X\t", static_cast<unsigned>(level));
  return append_line_nonblocking(path, head + speech_text_utf8(sjis));
}
