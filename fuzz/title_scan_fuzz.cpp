// The title index of any bytes, by the widest sweep and by the byte-by-byte one, and split
// into small parts read by threads side by side, against one read_line per line: the
// same titles at the same offsets and line numbers, the same result, and (by one scan)
// the abandon hook asked before every stride-th read. The first byte chooses
// the kind (and the old NIFTY layout), the second the stride; the rest is the log.
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "logindex/title_index.h"
#include "logindex/title_rules.h"
#include "logopen/log_state.h"

namespace {

struct Index {
  int result = TITLE_SCAN_NO_TITLES;
  std::vector<uint64_t> offsets, lines;
  uint64_t reads = 0;  // reads made, the one that finds the end too
};

Index line_by_line(int fd, int kind, int old_nifty) {
  Index index;
  TextStream log;
  fuzz_check(log.open_descriptor(fd));
  char line[LINE_READ_SIZE];
  bool in_region = false;
  for (;;) {
    const uint64_t offset = log.tell();
    const size_t length = log.read_line(line, sizeof line);
    ++index.reads;
    if (length == 0) break;
    if (kind == LOG_ABCNET && !abcnet_region_step(line, length, &in_region)) continue;
    if (!title_line_test(line, length, kind, old_nifty)) continue;
    index.offsets.push_back(offset);
    index.lines.push_back(index.reads);
  }
  index.result = log.error() || index.offsets.empty() ? TITLE_SCAN_NO_TITLES : TITLE_SCAN_DONE;
  return index;
}

uint64_t g_polls = 0;

Index scanned(int fd, uint32_t stride, SweepWidth width, const ScanSplit& split = {}) {
  fuzz_check(g_logFile.open_descriptor(fd));
  TitleScanHooks hooks;
  hooks.abandon = [](void*) {
    ++g_polls;
    return false;
  };
  hooks.abandon_stride = stride;
  g_polls = 0;
  Index index;
  index.result = scan_title_index(open_log_rules(), hooks, width, split);
  for (uint32_t i = 0; i < g_titleCount; ++i) {
    index.offsets.push_back(g_titleOffsets[i]);
    index.lines.push_back(g_titleLineNumbers[i]);
  }
  g_logFile.close();
  return index;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const bool allocated = alloc_title_index();
  fuzz_check(allocated);
  g_kind = LOG_KZ + data[0] % 5;
  g_oldNifty = (data[0] / 5) % 2;
  const uint32_t stride = 1 + data[1] % 97;
  MemoryFile log(data + 2, size - 2);

  const Index expected = line_by_line(log.reopen(), g_kind, g_oldNifty);
  for (SweepWidth width : {SweepWidth::WIDEST, SweepWidth::AVX2, SweepWidth::SCALAR}) {
    const Index got = scanned(log.reopen(), stride, width);
    fuzz_check(got.result == expected.result);
    fuzz_check(got.offsets == expected.offsets);
    fuzz_check(got.lines == expected.lines);
    fuzz_check(g_polls == expected.reads / stride);
  }
  // Parts of 1 to 256 bytes: lines across many parts, parts where no line begins.
  const ScanSplit split{.threads = 3, .part_size = 1u + data[1], .min_log_size = 0};
  const Index parts = scanned(log.reopen(), stride, SweepWidth::WIDEST, split);
  fuzz_check(parts.result == expected.result);
  fuzz_check(parts.offsets == expected.offsets);
  fuzz_check(parts.lines == expected.lines);
  return 0;
}
