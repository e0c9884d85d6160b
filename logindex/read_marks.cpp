/*
 * Keeps a read bit and a flag bit a message in g_messageMarks, and carries changes from one set of
 * marks over another. The functions for one message check its index against `count` before they
 * touch a word, as MarkBits checks nothing itself.
 */
#include "logindex/read_marks.h"

#include <bit>

MessageMarks g_messageMarks;

void reset_message_marks(uint32_t count) {
  g_messageMarks.count = count;
  g_messageMarks.read.words.assign(mark_words(count), 0);
  g_messageMarks.flagged.words.assign(mark_words(count), 0);
}

bool message_read(uint32_t i) { return i >= g_messageMarks.count || g_messageMarks.read.get(i); }

void set_message_read(uint32_t i, bool read) {
  if (i < g_messageMarks.count) g_messageMarks.read.set(i, read);
}

bool message_flagged(uint32_t i) {
  return i < g_messageMarks.count && g_messageMarks.flagged.get(i);
}

void set_message_flagged(uint32_t i, bool flagged) {
  if (i < g_messageMarks.count) g_messageMarks.flagged.set(i, flagged);
}

uint32_t unread_count() {
  // The bits past the count are never set, so every word counts whole.
  uint64_t read = 0;
  for (const uint64_t w : g_messageMarks.read.words)
    read += static_cast<uint64_t>(std::popcount(w));
  return g_messageMarks.count - static_cast<uint32_t>(read);
}

namespace {

void apply_bit_changes(const MarkBits& base, const MarkBits& now, MarkBits& into) {
  // Stops at the shortest of the three lists; words of `into` past it stay as they are.
  for (size_t w = 0; w < into.words.size() && w < base.words.size() && w < now.words.size(); ++w) {
    // With base 0011, now 0101 and into 1000, changed is 0110 and into becomes 1100.
    const uint64_t changed = base.words[w] ^ now.words[w];
    into.words[w] = (into.words[w] & ~changed) | (now.words[w] & changed);
  }
}

}  // namespace

void apply_mark_changes(const MessageMarks& base, const MessageMarks& now, MessageMarks& into) {
  apply_bit_changes(base.read, now.read, into.read);
  apply_bit_changes(base.flagged, now.flagged, into.flagged);
}
