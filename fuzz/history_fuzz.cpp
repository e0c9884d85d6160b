// The history reader over any history file, then a write of what was read: slots stay
// within their number and length, before and after the write.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "logopen/log_state.h"
#include "settings/settings.h"
#include "shell/history.h"

namespace {

std::string scratch_dir() {
  // In memory where there is such a file system: every write is synced.
  char name[] = "/dev/shm/tanlog-history-fuzz-XXXXXX";
  if (mkdtemp(name) != nullptr) return name;
  std::strcpy(name, "/tmp/tanlog-history-fuzz-XXXXXX");
  fuzz_check(mkdtemp(name) != nullptr);
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = scratch_dir();
  // The first line of the input names the log opened; the rest is the history.
  size_t split = 0;
  while (split < size && data[split] != '\n') ++split;
  g_fileName.assign(reinterpret_cast<const char*>(data), split);
  const size_t rest = split < size ? split + 1 : size;
  MemoryFile file(data + rest, size - rest);
  g_historyPath = file.path();
  read_history();
  fuzz_check(g_history.count >= 1 && g_history.count <= HISTORY_SLOTS);
  for (int i = 0; i < g_history.count; ++i)
    fuzz_check(g_history.slots[i].size() <= HISTORY_LINE_MAX + 1);

  // Written to a file of its own and read back: still within the slots.
  g_historyPath = dir + "/tnl_hist.dat";
  g_savedTitle = 7;
  if (write_history()) {
    read_history();
    fuzz_check(g_history.count >= 1 && g_history.count <= HISTORY_SLOTS);
  }
  g_historyPath.clear();
  return 0;
}
