#include "logindex/title_index.h"

#include <algorithm>
#include <new>

#include "logindex/log_state.h"

TitleTable g_titleOffsets;
TitleTable g_titleLineNumbers;
uint32_t g_titleCount = 0;
char g_textBuf[256];

bool TitleTable::reserve(uint64_t n) {
  while (capacity() < n) {
    uint32_t* chunk = new (std::nothrow) uint32_t[CHUNK_ENTRIES];
    if (!chunk) return false;
    try {
      chunks_.emplace_back(chunk);
    } catch (const std::bad_alloc&) {
      delete[] chunk;
      return false;
    }
  }
  return true;
}

void TitleTable::release() {
  chunks_.clear();
  chunks_.shrink_to_fit();
}

bool alloc_title_index(int* failed_table) {
  if (failed_table) *failed_table = 0;
  if (!g_titleOffsets.reserve(MAX_TITLES)) {
    if (failed_table) *failed_table = 1;
    return false;
  }
  if (!g_titleLineNumbers.reserve(MAX_TITLES)) {
    if (failed_table) *failed_table = 2;
    return false;
  }
  return true;
}

void free_title_index() {
  g_titleOffsets.release();
  g_titleLineNumbers.release();
  g_titleCount = 0;
}

int scan_title_index(const TitleScanHooks& hooks) {
  g_titleCount = 0;
  if (hooks.incomplete) *hooks.incomplete = false;
  TextStream& log = g_logFile;
  if (!log.seek(0)) return 1;

  const int kind = g_kind;
  const int old_nifty = g_oldNifty;
  const uint64_t limit = hooks.offset_limit < (uint64_t{1} << 32) ? hooks.offset_limit
                                                                  : uint64_t{1} << 32;
  bool in_region = false;
  uint64_t line_number = 0;
  uint32_t count = 0;
  uint64_t capacity = std::min(g_titleOffsets.capacity(), g_titleLineNumbers.capacity());

  const uint32_t stride = hooks.abandon_stride > 0 ? hooks.abandon_stride : 1;
  uint32_t until_poll = stride - 1;
  for (;;) {
    if (hooks.abandon && until_poll-- == 0) {
      until_poll = stride - 1;
      if (hooks.abandon(hooks.context)) {
        g_titleCount = count;
        return -1;
      }
    }
    const uint64_t offset = log.tell();
    const size_t length = log.read_line(g_lineBuf, LINE_READ_SIZE);
    if (length == 0) break;
    ++line_number;
    if (kind == LOG_ABCNET && !abcnet_region_step(g_lineBuf, &in_region)) continue;
    if (!title_line_test(g_lineBuf, length, kind, old_nifty)) continue;

    // Offsets are stored in 32 bits: a title that lies beyond them ends the index here,
    // rather than being stored at a wrong position.
    bool stop = offset >= limit || line_number > UINT32_MAX;
    if (!stop && count == capacity) {
      stop = !g_titleOffsets.reserve(uint64_t{count} + 1) ||
             !g_titleLineNumbers.reserve(uint64_t{count} + 1);
      capacity = std::min(g_titleOffsets.capacity(), g_titleLineNumbers.capacity());
    }
    if (stop) {
      if (hooks.incomplete) *hooks.incomplete = true;
      g_titleCount = count;
      return count == 0 ? 1 : 0;
    }
    g_titleOffsets[count] = static_cast<uint32_t>(offset);
    g_titleLineNumbers[count] = static_cast<uint32_t>(line_number);
    g_titleCount = ++count;
    if (hooks.title_found) hooks.title_found(hooks.context, count);
  }
  g_titleCount = count;
  if (log.error()) return 1;
  return count == 0 ? 1 : 0;
}
