// Clips: the open message copied into a Shift-JIS text file (CR LF line ends).
//
// A normal clip goes to the first of g_clipBase + ".000" to ".999" that does not exist
// (a gap left by a deleted clip is filled; with all 1000 taken it is added to the end of
// ".999") and begins with the log's full path, "(", the title's line number, ")", an
// empty line, the title and an empty line. An append clip (SHIFT held with the key) is
// added to the end of g_clipBase + ".txt" and begins with the title and an empty line.
// Then come the body lines (see body_lines_to_write). A numbered clip is created new
// (a name taken by anything, a link too, passes to the next number); a file added to is
// reached only through the user's own links and must be a regular file (a FIFO or device
// there is refused at once). A beep sounds when the clip was written whole; a clip that
// cannot be written leaves no file and no partial text behind. The caller learns which
// file it was and, after a failure, why (ClipOutcome).
#pragma once

#include <cstdint>
#include <string>

constexpr int CLIP_NUMBERS = 1000;

// The open log's absolute path, its case kept: the current directory, "/" and the name
// for a relative name (a leading "./" dropped); the name itself when it is absolute or
// the current directory cannot be had; "(standard input)" for a log read from there.
std::string log_full_path();

// How many of the open message's body lines the clip and the reply file hold: every
// line but the last, and the last as well unless it is blank (the empty line before the
// next title), so that text at the end of a message is never lost.
int body_lines_to_write();
// Appends those lines to `text`, each followed by a line feed.
void append_body_lines(std::string& text);

// What a clip came to: the file it went to, or was meant for, and the errno of the
// failure (0 when it was written).
struct ClipOutcome {
  std::string file;
  int error = 0;
};

// Writes the clip of message i (its body loaded in g_bodyLines) and beeps; the append
// form when `append`. Returns 1 when written, 0 when nothing was written; the outcome,
// when asked for, says where and why.
int write_clip(uint32_t i, bool append, ClipOutcome* outcome = nullptr);
