/*
 * Carries the open log's marks between g_messageMarks and a file found from g_historyPath and
 * g_fileName. The titles must be counted before load_marks, which sizes the marks by g_titleCount;
 * what it returns is the base that save_marks later needs to tell this run's changes from the
 * rest.
 */
#include "shell/mark_store.h"

#include <fstream>
#include <iterator>

#include "logindex/mark_file.h"
#include "logindex/read_marks.h"
#include "logindex/title_index.h"
#include "logopen/log_state.h"
#include "screens/result_texts.h"
#include "settings/settings.h"
#include "text/file_lock.h"
#include "text/file_name.h"
#include "text/state_file.h"
#include "text/writable_file.h"

namespace {

bool marks_kept() { return g_readMarks != 0 && !g_historyPath.empty(); }

// The whole file, or empty when it cannot be read.
std::string read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string marks_path(const std::string& history_path, const std::string& log_name) {
  if (history_path.empty()) return "";
  static const char DIGITS[] = "0123456789abcdef";
  const uint64_t hash = fnv1a_hash(log_name);
  std::string name = "tnl_mark_";
  // The highest four bits come first and zeros are kept, so a hash of 0x1f gives fourteen zeros
  // and then "1f".
  for (int shift = 60; shift >= 0; shift -= 4) name += DIGITS[(hash >> shift) & 15U];
  return split_file_name(history_path).dir + name + ".dat";
}

MessageMarks load_marks(std::string* note) {
  if (note) note->clear();
  // Done before any check, so the marks fit the log even when no file is used.
  reset_message_marks(g_titleCount);
  std::string target;
  if (marks_kept() && resolve_links(marks_path(g_historyPath, g_fileName), &target)) {
    const MarksPlaced placed = place_marks(read_whole_file(target), g_fileName);
    if (note && placed.usable && placed.dropped > 0) *note = marks_dropped_text(placed.dropped);
  }
  return g_messageMarks;
}

bool save_marks(MessageMarks& base) {
  if (!marks_kept()) return true;
  // Marks are matched by message index, so sets of another size cannot be merged.
  if (g_messageMarks.count != g_titleCount || base.count != g_titleCount) return false;
  std::string target;
  if (!resolve_links(marks_path(g_historyPath, g_fileName), &target)) return false;
  // Held until the return, so the read and the replacement below form one step for runs taking
  // this lock.
  const FileLock lock(target, STATE_FILE_LOCK_WAIT_MS);
  if (!lock.locked()) return false;
  // Base, then the file, then this run's changes: if message 2 became read here and the file has
  // since flagged 4, both stay.
  MessageMarks merged = base;
  place_marks_over(read_whole_file(target), g_fileName, merged);
  apply_mark_changes(base, g_messageMarks, merged);
  // On failure base and g_messageMarks are untouched, so a later save finds the same changes
  // again.
  if (!replace_state_file(target, mark_file_text(merged, g_fileName))) return false;
  g_messageMarks = merged;
  base = std::move(merged);
  return true;
}
