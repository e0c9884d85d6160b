// Lines in the form one read of the log stores them, for the tests that compare with it:
// a scanner's piece copied out, and the title rule on the line in g_lineBuf.
#pragma once

#include "logindex/line_scanner.h"

// Writes the piece to out (at least length + 1 bytes) as a read of the log stores it:
// its line end as LF, then a terminating zero.
void copy_piece(const LinePiece& piece, char* out);

// Tests the line in g_lineBuf (up to its zero byte) by the rule of g_kind (and g_oldNifty
// for NIFTY logs), as title_line_test does. The line is left as it is.
bool is_title_line();
