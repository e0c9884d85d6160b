// Title lines: the one line of each log kind that begins a message, and the part of it
// that is shown and spoken as the message's title.
//
// Positions count bytes from 0; a line's length counts its line feed. The tests look at
// single bytes only.
#pragma once

#include <cstddef>

#include "logindex/line_start_sweep.h"
#include "logindex/title_columns.h"
#include "logopen/log_kind.h"

// Tests a line of `length` bytes as a read of the log gives it by the rule of `kind`
// (and `old_nifty` for NIFTY logs); a zero byte within the bytes a rule needs fails the
// rule. No byte at or past `length` is looked at, and the line needs no terminating
// zero; its last byte, when it is the line end, may be the CR of a CR LF end instead of
// the LF: no rule tells the two apart. The ABC-NET board-list region is not looked at
// here: see abcnet_region_step.
bool title_line_test(const char* line, size_t length, int kind, int old_nifty);

// title_columns_test (logindex/title_columns.h) is the same test but for its zero-byte
// part.
// The bytes at the start of a title line of `kind` that may hold no zero byte (0 when
// the columns test rules one out already).
size_t title_zero_free_bytes(int kind);
// The fewest bytes a line of `kind` that many titles are reserved for is taken to hold:
// the room a scan reserves for the titles of some bytes (more of them only grow it).
inline size_t shortest_title_line(int kind) {
  const size_t zero_free = title_zero_free_bytes(kind);
  return zero_free > 9 ? zero_free : 9;
}

// The line starts a scan of `kind` looks at: every title line, and for ABC-NET logs the
// board-list marker lines, begins at one of them.
WantedStarts title_wanted_starts(int kind);

// A test of one or two bytes that every title line of `kind` passes: a line that fails
// it is no title line, and the full test is left out. Same terms as title_line_test.
inline bool title_line_may_pass(const char* line, size_t length, int kind) {
  switch (kind) {
    case LOG_KZ: return length >= 212 && line[80] == '~';
    case LOG_NIFTY: return length >= 39 && line[0] >= '0' && line[0] <= '9';
    case LOG_ABCNET: return length >= 35 && line[0] >= '0' && line[0] <= '9';
    case LOG_AWATALK: return length >= 9 && line[0] == 'S';
    case LOG_LYRIC: return length >= 40 && line[0] == '~';
    default: return false;
  }
}

// The ABC-NET board-list region, carried from line to line during one scan (false at
// its start). A line beginning with 22h 3Bh opens the region, one beginning with 07h
// closes it; neither is ever a title line. Returns true when `line` (of `length` bytes,
// at least 1; same terms as title_line_test) is to be tested.
inline bool abcnet_region_step(const char* line, size_t length, bool* in_region) {
  if (!*in_region) {
    if (line[0] == 0x22 && length >= 2 && line[1] == 0x3B) *in_region = true;
    return false;
  }
  if (line[0] == 0x07) {
    *in_region = false;
    return false;
  }
  return true;
}

// Writes the title text of a title line of a log read by `rules` to dest (256 bytes),
// zero-terminated. The text
// stops at the first byte below 20h and never ends in half a double-byte character,
// except for KZ logs, whose title is the fixed 78-byte field at bytes 81-158.
// `short_form` (the screens ask for it while speech is present) leaves out the number,
// reference and member number of a NIFTY title; it changes nothing for other kinds.
// Returns the length of the text written (before its zero).
size_t extract_title_text(const LogRules& rules, const char* line, char* dest, bool short_form);
// The same for a line of which `readable` bytes may be read: it ends at its first byte
// below 20h (its zero byte, say) or where the readable bytes end.
size_t extract_title_text(const LogRules& rules, const char* line, size_t readable, char* dest,
                          bool short_form);
