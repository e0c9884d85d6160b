// The title rules and the title index over logs of every kind: the first byte chooses
// the kind (and the old NIFTY layout), the rest is the log. Every title found must lead
// back to a line, offsets and line numbers must rise, every body must be laid out
// without a fault, and every title text fetched, in the orders the screens fetch them
// (a page, then a message opened and the next title announced), must be the text of the
// line read afresh from the log's bytes at the title's offset.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "fuzz_support.h"
#include "logindex/message_access.h"
#include "logindex/title_index.h"
#include "logindex/title_rules.h"
#include "logopen/log_state.h"

namespace {

// One read of the log at `offset` as the text stream's contract gives it, straight from
// the bytes: at most 510 bytes, up to and with the first line end (CR LF as LF), never
// at or past the log's first 1Ah.
void read_line_at(std::string_view log, uint64_t offset, char* line) {
  const size_t end = std::min(log.find('\x1A'), log.size());
  size_t n = 0;
  for (size_t q = static_cast<size_t>(offset); n < LINE_READ_SIZE - 1 && q < end; ++q) {
    if (log[q] == '\n' || (log[q] == '\r' && q + 1 < end && log[q + 1] == '\n')) {
      line[n++] = '\n';
      break;
    }
    line[n++] = log[q];
  }
  line[n] = '\0';
}

void check_title(std::string_view log, uint32_t i, int form) {
  char title[256];
  std::memset(title, 0x55, sizeof title);
  fetch_title_text(open_log_rules(), i, title, form);
  fuzz_check(strnlen(title, sizeof title) < sizeof title);
  char line[LINE_READ_SIZE];
  read_line_at(log, g_titleOffsets[i], line);
  char expected[256];
  extract_title_text(open_log_rules(), line, expected, form == TITLE_SHORT_FORM);
  fuzz_check(std::strcmp(title, expected) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const bool allocated = alloc_title_index();
  fuzz_check(allocated);
  g_kind = LOG_KZ + data[0] % 5;
  g_oldNifty = (data[0] / 5) % 2;
  const std::string_view log(reinterpret_cast<const char*>(data + 1), size - 1);
  MemoryFile file(data + 1, size - 1);
  fuzz_check(g_logFile.open_descriptor(file.reopen()));

  const int result = scan_title_index(open_log_rules(), TitleScanHooks{});
  fuzz_check(result == TITLE_SCAN_DONE || result == TITLE_SCAN_NO_TITLES);
  fuzz_check(g_titleOffsets.size() == g_titleCount && g_titleLineNumbers.size() == g_titleCount);
  // A page of titles straight after the scan.
  for (uint32_t i = 0; i < g_titleCount; ++i) {
    fuzz_check(g_titleOffsets[i] < size);
    if (i > 0) {
      fuzz_check(g_titleOffsets[i - 1] < g_titleOffsets[i]);
      fuzz_check(g_titleLineNumbers[i - 1] < g_titleLineNumbers[i]);
    }
    check_title(log, i, i % 2 ? TITLE_FULL_FORM : TITLE_SHORT_FORM);
  }
  // Each message opened, its title shown, the next one announced.
  for (uint32_t i = 0; i < g_titleCount; ++i) {
    load_body(open_log_rules(), i);
    fuzz_check(g_bodyLast >= -1 && g_bodyLast < MAX_BODY_LINES);
    check_title(log, i, TITLE_SHORT_FORM);
    if (i + 1 < g_titleCount) check_title(log, i + 1, TITLE_FULL_FORM);
  }
  g_logFile.close();
  return 0;
}
