#include "text/temporary_files.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "text/break_guard.h"

namespace {

constexpr int SLOTS = 8;

// A slot is in use while `named` is 1; the name is complete before it is set, so that a
// signal handler never reads half a name.
struct Slot {
  volatile sig_atomic_t named = 0;
  char path[PATH_MAX] = {};
};
Slot g_slots[SLOTS];

}  // namespace

TemporaryFileName::TemporaryFileName(const std::string& path) {
  if (path.empty() || path.size() >= PATH_MAX) return;
  for (int i = 0; i < SLOTS; ++i) {
    if (g_slots[i].named) continue;
    std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
    g_slots[i].named = 1;
    slot_ = i;
    add_termination_cleanup(remove_temporary_files);
    return;
  }
}

TemporaryFileName::~TemporaryFileName() {
  if (slot_ >= 0) g_slots[slot_].named = 0;
}

void remove_temporary_files() {
  for (Slot& s : g_slots)
    if (s.named) unlink(s.path);
}
