// The title test of one piece a LineScanner gives (logindex/line_scanner.h), for a kind
// fixed at compile time so that a scan holds the whole test in its loop. The ABC-NET
// board-list region is the caller's to carry (abcnet_region_step). with_title_kind
// picks the kind of a scan's loop at run time, once for the whole scan.
#pragma once

#include <cstring>
#include <type_traits>

#include "logindex/line_scanner.h"
#include "logindex/title_columns.h"
#include "logindex/title_rules.h"

template <int KIND>
inline bool piece_is_title(const LinePiece& piece, int old_nifty) {
  if (!title_line_may_pass(piece.text, piece.length, KIND)) return false;
  if (!title_columns_test(piece.text, piece.length, KIND, old_nifty)) return false;
  return piece.zero_free || !std::memchr(piece.text, 0, title_zero_free_bytes(KIND));
}

// Calls f(std::integral_constant<int, KIND>{}) for the kind `kind` names (LOG_NONE for
// any other) and gives back what it gives: every scan picks its compile-time kind here.
template <typename F>
decltype(auto) with_title_kind(int kind, F&& f) {
  switch (kind) {
    case LOG_KZ: return f(std::integral_constant<int, LOG_KZ>{});
    case LOG_NIFTY: return f(std::integral_constant<int, LOG_NIFTY>{});
    case LOG_ABCNET: return f(std::integral_constant<int, LOG_ABCNET>{});
    case LOG_AWATALK: return f(std::integral_constant<int, LOG_AWATALK>{});
    case LOG_LYRIC: return f(std::integral_constant<int, LOG_LYRIC>{});
    default: return f(std::integral_constant<int, LOG_NONE>{});
  }
}
