// Title lines: the one line of each log kind that begins a message, and the part of it
// that is shown and spoken as the message's title.
//
// Positions count bytes from 0; a line's length counts its line feed. The tests look at
// single bytes only. g_lineBuf holds the line last read from the log (at most 510 bytes
// and a terminating zero).
#pragma once

#include <cstddef>

extern char g_lineBuf[512];

// Tests the line in g_lineBuf by the rule of g_kind (and g_oldNifty for NIFTY logs).
// For Awa-talk logs it writes a zero at position 9 of g_lineBuf, so the line may not stay
// whole. The ABC-NET board-list region is not looked at here: see abcnet_region_step.
bool is_title_line();

// The same test on any line of `length` bytes (length up to the first zero byte counts).
// The scan calls this with the count read_line gave, to avoid measuring every line.
bool title_line_test(char* line, size_t length, int kind, int old_nifty);

// The ABC-NET board-list region, carried from line to line during one scan (false at
// its start). A line beginning with 22h 3Bh opens the region, one beginning with 07h
// closes it; neither is ever a title line. Returns true when `line` is to be tested.
bool abcnet_region_step(const char* line, bool* in_region);

// Writes the title text of a title line to dest (256 bytes), zero-terminated. The text
// stops at the first byte below 20h and never ends in half a double-byte character,
// except for KZ logs, whose title is the fixed 78-byte field at bytes 81-158.
// `short_form` (the screens ask for it while speech is present) leaves out the number,
// reference and member number of a NIFTY title; it changes nothing for other kinds.
void extract_title_text(const char* line, char* dest, bool short_form);
