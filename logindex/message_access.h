// Access to one message through the title index: its title text, re-read from the log,
// and its body, laid out at once into display lines of at most 80 bytes.
//
// Every operation here but read_body moves g_logFile and overwrites g_lineBuf. A display
// line holds Shift-JIS text without line feeds, tabs expanded, never half of a double-byte
// character.
#pragma once

#include <cstdint>

#include "logopen/log_kind.h"
#include "text/text_stream.h"

constexpr int MAX_BODY_LINES = 512;
constexpr int BODY_LINE_WIDTH = 80;

// The line last read from the log: at most 510 bytes (a read of LINE_READ_SIZE) and a
// terminating zero.
extern char g_lineBuf[512];

extern char g_bodyLines[MAX_BODY_LINES][BODY_LINE_WIDTH + 1];
extern int g_bodyLast;  // index of the last filled display line; -1 for an empty body

// Forms of a title text: the full form, or the shortened NIFTY form the screens use while
// a speech driver is present (the number, reference and member number left out).
constexpr int TITLE_SHORT_FORM = 0;
constexpr int TITLE_FULL_FORM = 1;

// Writes the title text of title i, read by `rules`, to dest (256 bytes), in the form
// `full_form` names. When the line cannot be read (or i is not a valid index) dest is
// left as it was.
void fetch_title_text(const LogRules& rules, uint32_t i, char* dest, int full_form);
// The same for the title line at raw offset `title` of a message that ends at `end`, read
// through `log`, a stream of the caller's own on the log, into `line` (LINE_READ_SIZE
// bytes): the title index is not looked at.
void read_title_text(TextStream& log, char* line, const LogRules& rules, uint64_t title,
                     uint64_t end, char* dest, int full_form);

// Fills g_bodyLines and g_bodyLast with the body of title i of a log read by `rules`: the
// lines after the title line (for KZ logs, from 240 bytes after its first byte) up to the
// next title line, an end marker of the kind, the end of the file or a read failure.
// Nothing at or past the next title's offset becomes part of the body. An invalid index
// gives an empty body.
void load_body(const LogRules& rules, uint32_t i);
// The same through `log`, a stream of the caller's own on the open log (another thread's,
// say), with `line` (LINE_READ_SIZE bytes) for the reads: the display lines go to `lines`,
// and the index of the last one is returned (-1 for an empty body). Only the title index
// is shared, and only read.
int read_body(const LogRules& rules, uint32_t i, TextStream& log, char* line,
              char (*lines)[BODY_LINE_WIDTH + 1]);

// True when every byte of word equals the byte of line at p plus its index (an empty
// word gives true). Stops at the end of line: a shorter line gives false.
bool starts_with_at(const char* line, int p, const char* word);
// True for a NIFTY forum section line: "- " at the start, "(..):" at bytes 13-17,
// a date yy/mm/dd at bytes 59-66, " -" at bytes 67-68, at least 70 bytes.
bool is_nifty_section_line(const char* line);
