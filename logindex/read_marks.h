// The marks of the open log's messages: whether each has been read, and whether the user
// has flagged it (a bookmark). One bit a message for each, kept in 64-bit words, so a log
// of 100,000 messages takes 25 KB; every message starts unread and not flagged.
//
// g_messageMarks belongs to the open log: reset_message_marks(g_titleCount) once its
// titles are found, before the marks kept for it are put back (logindex/mark_file.h).
// Indexes past the count are ignored by the setters and read as read and not flagged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A bit a message.
struct MarkBits {
  std::vector<uint64_t> words;
  bool get(uint32_t i) const { return (words[i >> 6] >> (i & 63)) & 1U; }
  void set(uint32_t i, bool on) {
    const uint64_t bit = uint64_t{1} << (i & 63);
    if (on)
      words[i >> 6] |= bit;
    else
      words[i >> 6] &= ~bit;
  }
};

struct MessageMarks {
  uint32_t count = 0;  // messages marked
  MarkBits read;
  MarkBits flagged;
};

extern MessageMarks g_messageMarks;

// Words that hold `count` bits.
inline size_t mark_words(uint32_t count) { return (size_t{count} + 63) / 64; }

// Every message of a log of `count` messages unread and not flagged.
void reset_message_marks(uint32_t count);

bool message_read(uint32_t i);
void set_message_read(uint32_t i, bool read);
bool message_flagged(uint32_t i);
void set_message_flagged(uint32_t i, bool flagged);

// Messages not read.
uint32_t unread_count();

// The changes from `base` to `now` (marks of one log, of the same count as `into`) put
// over `into`: each message's read mark and flag that `now` has otherwise than `base`
// is taken from `now`, the others stay as `into` has them.
void apply_mark_changes(const MessageMarks& base, const MessageMarks& now, MessageMarks& into);
