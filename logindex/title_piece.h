// The title test of one piece a LineScanner gives (logindex/line_scanner.h), for a kind
// fixed at compile time so that a scan holds the whole test in its loop. The ABC-NET
// board-list region is the caller's to carry (abcnet_region_step).
#pragma once

#include <cstring>

#include "logindex/line_scanner.h"
#include "logindex/title_columns.h"
#include "logindex/title_rules.h"

template <int KIND>
inline bool piece_is_title(const LinePiece& piece, int old_nifty) {
  if (!title_line_may_pass(piece.text, piece.length, KIND)) return false;
  if (!title_columns_test(piece.text, piece.length, KIND, old_nifty)) return false;
  return piece.zero_free || !std::memchr(piece.text, 0, title_zero_free_bytes(KIND));
}
