// The body layout: one title line of the chosen kind, then the input as its body. Every
// display line must hold at most 80 bytes, never a character split across two display
// lines (a lead byte that the log itself leaves without its trail byte, right before a
// line end, stays as the last byte), and the body must stay within its table.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "logindex/message_access.h"
#include "logindex/title_index.h"
#include "logopen/log_state.h"
#include "text/sjis.h"

namespace {

// A title line that each kind's rules take as one.
std::string title_line(int kind) {
  switch (kind) {
    case LOG_KZ: return std::string(80, 'h') + "~" + std::string(157, 't') + "\r\n";
    case LOG_NIFTY: return "00001/00000 ABC01234  name            subject of it\r\n";
    case LOG_ABCNET: return "\"; board\r\n00001  95/01/02 12:34:56 sender    subject\r\n";
    case LOG_AWATALK: return "Subject: subject\r\n";
    default: return "~" + std::string(38, 's') + "\r\n";
  }
}

// True when the display line's characters are whole, but for a lead byte at its end
// that has no trail byte in the log.
bool whole_characters(const char* line) {
  const size_t n = std::strlen(line);
  size_t k = 0;
  while (k < n) k += is_double_byte_first(static_cast<unsigned char>(line[k])) ? 2 : 1;
  return k == n || k == n + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const bool allocated = alloc_title_index();
  fuzz_check(allocated);
  g_kind = LOG_KZ + data[0] % 5;
  g_oldNifty = 0;
  std::string log = title_line(g_kind);
  log.append(reinterpret_cast<const char*>(data + 1), size - 1);
  MemoryFile file(reinterpret_cast<const uint8_t*>(log.data()), log.size());
  fuzz_check(g_logFile.open_descriptor(file.reopen()));
  if (scan_title_index(open_log_rules(), TitleScanHooks{}) == TITLE_SCAN_DONE) {
    for (uint32_t i = 0; i < g_titleCount && i < 4; ++i) {
      load_body(open_log_rules(), i);
      fuzz_check(g_bodyLast >= -1 && g_bodyLast < MAX_BODY_LINES);
      for (int k = 0; k <= g_bodyLast; ++k) {
        fuzz_check(strnlen(g_bodyLines[k], BODY_LINE_WIDTH + 1) <= size_t{BODY_LINE_WIDTH});
        fuzz_check(whole_characters(g_bodyLines[k]));
      }
    }
  }
  g_logFile.close();
  return 0;
}
