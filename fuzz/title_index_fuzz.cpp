// The title rules and the title index over logs of every kind: the first byte chooses
// the kind (and the old NIFTY layout), the rest is the log. Every title found must lead
// back to a line, offsets and line numbers must rise, and every title text and body must
// be fetched without a fault.
#include <cstring>

#include "fuzz_support.h"
#include "logindex/log_state.h"
#include "logindex/message_access.h"
#include "logindex/title_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const bool allocated = alloc_title_index();
  fuzz_check(allocated);
  g_kind = LOG_KZ + data[0] % 5;
  g_oldNifty = (data[0] / 5) % 2;
  MemoryFile log(data + 1, size - 1);
  fuzz_check(g_logFile.open_descriptor(log.reopen()));

  const int result = scan_title_index(TitleScanHooks{});
  fuzz_check(result == TITLE_SCAN_DONE || result == TITLE_SCAN_NO_TITLES);
  fuzz_check(g_titleOffsets.size() == g_titleCount && g_titleLineNumbers.size() == g_titleCount);
  for (uint32_t i = 0; i < g_titleCount; ++i) {
    fuzz_check(g_titleOffsets[i] < size);
    if (i > 0) {
      fuzz_check(g_titleOffsets[i - 1] < g_titleOffsets[i]);
      fuzz_check(g_titleLineNumbers[i - 1] < g_titleLineNumbers[i]);
    }
    char title[256];
    std::memset(title, 0, sizeof title);
    fetch_title_text(i, title, i % 2 ? TITLE_FULL_FORM : TITLE_SHORT_FORM);
    fuzz_check(strnlen(title, sizeof title) < sizeof title);
    load_body(i);
    fuzz_check(g_bodyLast >= -1 && g_bodyLast < MAX_BODY_LINES);
  }
  g_logFile.close();
  return 0;
}
