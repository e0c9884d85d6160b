/*
 * Searches the log for the next or previous message holding a text, finds lines in the opened
 * body, and words the result. find_message looks on one side of the current message first and
 * notes in the LogSearch that the end was reached, so that a repeat in the same direction goes
 * round from the other end. Both directions read ranges through MessageSearch and pass each hit
 * through message_shown.
 */
#include "screens/search_in_log.h"

#include <algorithm>
#include <cstring>

#include "logindex/message_access.h"
#include "logindex/message_search.h"
#include "logindex/title_index.h"
#include "logopen/log_state.h"
#include "text/sjis.h"

namespace {

// The first message in [from, to) that holds the text and is shown.
bool first_in_range(const LogSearch& s, uint32_t from, uint32_t to, uint32_t* found,
                    uint64_t* line_number, bool* failed) {
  if (from >= to) return false;
  MessageSearch m(open_log_rules(), s.text, false, from, to);
  uint32_t i = 0;
  uint64_t line = 0;
  while (m.next(&i, &line)) {
    if (!message_shown(s, i)) continue;
    *found = i;
    *line_number = line;
    return true;
  }
  // Reached only without a shown hit, so a hit found before a read failure still counts.
  if (m.failed()) *failed = true;
  return false;
}

// The last message in [from, to) that holds the text and is shown: windows before `to`
// growing as they go back, so that a hit near `to` is found without reading the log from
// its start.
bool last_in_range(const LogSearch& s, uint32_t from, uint32_t to, uint32_t* found,
                   uint64_t* line_number, bool* failed) {
  // With the range [0, 1000) the windows are [936, 1000), [808, 936), [552, 808), [40, 552) and
  // [0, 40). They do not overlap, so no message is searched twice.
  uint32_t width = 64;
  while (to > from) {
    // Comparing the distance first keeps the unsigned to - width from wrapping below zero.
    const uint32_t lo = to - from > width ? to - width : from;
    MessageSearch m(open_log_rules(), s.text, false, lo, to);
    uint32_t i = 0;
    uint64_t line = 0;
    bool any = false;
    // No early return here: later hits overwrite earlier ones, which leaves the last of the
    // window. This relies on next() giving messages in ascending order.
    while (m.next(&i, &line)) {
      if (!message_shown(s, i)) continue;
      *found = i;
      *line_number = line;
      any = true;
    }
    if (m.failed()) *failed = true;
    if (any) return true;
    to = lo;
    // Doubling stops at 1 << 30, so the width cannot overflow to 0.
    width = width < (1u << 30) ? width * 2 : width;
  }
  return false;
}

bool in_range(const LogSearch& s, int direction, uint32_t from, uint32_t to, uint32_t* found,
              uint64_t* line_number, bool* failed) {
  return direction > 0 ? first_in_range(s, from, to, found, line_number, failed)
                       : last_in_range(s, from, to, found, line_number, failed);
}

}  // namespace

bool message_shown(const LogSearch& search, uint32_t i) {
  if (!search.limited) return true;
  // The binary search needs `shown` sorted in ascending order.
  return std::binary_search(search.shown.begin(), search.shown.end(), i);
}

SearchEnd find_message(LogSearch& search, uint32_t from, int direction, uint32_t* found,
                       uint64_t* line_number) {
  bool failed = false;
  // Going round needs the previous call to have ended in this same direction; turning about starts
  // an ordinary search. The note is cleared next, so a hit or a read failure also ends the round.
  const bool wrap = search.end_reached == direction;
  search.end_reached = 0;
  search.went_round = wrap;
  // Onwards from the message after (or before) `from`...
  const uint32_t lo = direction > 0 ? from + 1 : 0;
  // The ranges exclude `hi`. With 10 titles and `from` 7, forwards searches [8, 10) and then, on
  // the repeat, [0, 8); backwards searches [0, 7) and then [7, 10).
  const uint32_t hi = direction > 0 ? g_titleCount : from;
  if (!wrap) {
    if (in_range(search, direction, lo, hi, found, line_number, &failed)) return SearchEnd::FOUND;
    if (failed) return SearchEnd::FAILED;
    search.end_reached = direction;
    return SearchEnd::AT_END;
  }
  // ...or, after the end was said, round from the other end, `from` itself included.
  const uint32_t wlo = direction > 0 ? 0 : from;
  const uint32_t whi = direction > 0 ? std::min(from + 1, g_titleCount) : g_titleCount;
  if (in_range(search, direction, wlo, whi, found, line_number, &failed)) return SearchEnd::FOUND;
  return failed ? SearchEnd::FAILED : SearchEnd::NOWHERE;
}

bool find_in_body(const SearchText& text, int from, int direction, BodyMatch* match) {
  // `from` itself is searched, so a caller going on from a match must pass the neighbouring line.
  // Going back ends at line -1, and a start outside the body finds nothing.
  for (int line = from; line >= 0 && line <= g_bodyLast && line < MAX_BODY_LINES;
       line += direction) {
    const char* s = g_bodyLines[line];
    size_t length = 0;
    const size_t at = find_search_text(text, s, std::strlen(s), &length);
    if (at == SEARCH_NOT_FOUND) continue;
    *match = BodyMatch{.line = line, .at = at, .length = length};
    return true;
  }
  return false;
}

std::string first_line_holding(const SearchText& text, uint32_t i, bool* in_title) {
  std::string out;
  *in_title = false;
  // Returning false stops at the first matching line. Without a match the result stays "" and
  // in_title false.
  search_message(open_log_rules(), text, i, false, [&](const LineMatch& m) {
    out.assign(m.line.text);
    *in_title = m.line.is_title;
    return false;
  });
  return out;
}

std::string search_end_text(SearchEnd end, int direction) {
  switch (end) {
    case SearchEnd::AT_END:
      return direction > 0 ? SJ("ログの終わりまで見つかりません")
                           : SJ("ログの先頭まで見つかりません");
    case SearchEnd::NOWHERE: return SJ("見つかりません");
    case SearchEnd::FAILED: return SJ("ログを読めません");
    case SearchEnd::FOUND: break;
  }
  return "";
}

std::string search_wrapped_text(int direction) {
  return direction > 0 ? SJ("先頭から検索") : SJ("終わりから検索");
}
