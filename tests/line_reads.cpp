/*
 * Puts lines into the form a log read stores, and applies the title rule to the shared line
 * buffer.
 */
#include "tests/line_reads.h"

#include <cstring>

#include "logindex/message_access.h"
#include "logindex/title_rules.h"
#include "logopen/log_state.h"

void copy_piece(const LinePiece& piece, char* out) {
  std::memcpy(out, piece.text, piece.length);
  // The last copied byte is overwritten, so CR LF ends up as one LF within length.
  if (piece.cr_lf) out[piece.length - 1] = '\n';
  out[piece.length] = '\0';
}

bool is_title_line() {
  return title_line_test(g_lineBuf, strnlen(g_lineBuf, sizeof g_lineBuf - 1), g_kind, g_oldNifty);
}
