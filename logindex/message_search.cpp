#include "logindex/message_search.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "logindex/body_rules.h"
#include "logindex/message_access.h"
#include "logindex/title_index.h"
#include "logindex/title_rules.h"
#include "logopen/log_state.h"
#include "text/search_sweep.h"
#include "text/sjis_fold.h"

namespace {

// Raw offset where message i ends: the next title's first byte, or no end for the last.
uint64_t message_end(uint32_t i) {
  return i + 1 < g_titleCount ? uint64_t{g_titleOffsets[i + 1]} : UINT64_MAX;
}

// The bytes before the body of a KZ message: its 240-byte title record.
constexpr uint64_t KZ_RECORD = 240;

// One read of the log at its position that takes no byte at or past the raw offset
// `end` (a read stores at most as many bytes as it takes). The stream is sought with the
// message's end as its bound, so that reading a message takes its bytes from the file
// and no more (a search reads a few messages here and there).
size_t read_before(TextStream& log, char* buf, uint64_t end) {
  if (log.tell() >= end) return 0;
  const uint64_t left = end - log.tell();
  const size_t room = left < LINE_READ_SIZE - 1 ? static_cast<size_t>(left) + 1 : LINE_READ_SIZE;
  return log.read_line(buf, room);
}

// Reads from the title line to the start of a KZ body; the line number of the read that
// holds the body's first byte.
uint64_t kz_body_line(TextStream& log, char* buf, const MessagePlace& m) {
  const uint64_t body = std::min(m.end, m.offset + KZ_RECORD);
  uint64_t reads = 0;
  size_t last = 0;
  if (log.seek(m.offset, m.end)) {
    while (const size_t n = read_before(log, buf, body)) {
      ++reads;
      last = n;
    }
  }
  // The body begins with the next read when the record ends a line, else inside the last.
  const bool at_line_start = reads > 0 && log.tell() == body && buf[last - 1] == '\n';
  return m.line_number + reads - (at_line_start || reads == 0 ? 0 : 1);
}

}  // namespace

void walk_message_lines(const LogRules& rules, uint32_t i, bool titles_only,
                        const std::function<bool(const MessageLine&)>& on_line) {
  if (i >= g_titleCount) return;
  const MessagePlace m{.index = i,
                       .offset = g_titleOffsets[i],
                       .end = message_end(i),
                       .line_number = g_titleLineNumbers[i]};
  walk_message_lines(g_logFile, g_lineBuf, rules, m, titles_only, on_line);
}

void walk_message_lines(TextStream& log, char* buf, const LogRules& rules, const MessagePlace& m,
                        bool titles_only, const std::function<bool(const MessageLine&)>& on_line) {
  char title[256];
  title[0] = '\0';
  const uint64_t end = m.end;
  if (log.seek(m.offset, end) && read_before(log, buf, end) != 0)
    extract_title_text(rules, buf, title, false);
  MessageLine line;
  line.index = m.index;
  line.line_number = m.line_number;
  line.text = std::string_view(title, std::strlen(title));
  line.is_title = true;
  if (!on_line(line) || titles_only) return;
  line.is_title = false;

  uint64_t number;  // line number of the next read
  if (rules.kind == LOG_KZ) {
    number = kz_body_line(log, buf, m);
    if (!log.seek(m.offset + KZ_RECORD, end)) return;
  } else {
    if (!log.seek(m.offset, end) || read_before(log, buf, end) == 0) return;
    number = m.line_number + 1;
  }

  // Reads of one line are joined; a read the rules leave out ends the line before it.
  std::string joined;
  uint64_t joined_number = 0;
  const auto give = [&]() {
    if (joined.empty() && joined_number == 0) return true;
    line.line_number = joined_number;
    line.text = joined;
    const bool go_on = on_line(line);
    joined.clear();
    joined_number = 0;
    return go_on;
  };
  bool more_prompt = false;
  for (;;) {
    const size_t length = read_before(log, buf, end);
    if (length == 0) break;
    const uint64_t this_read = number++;
    const Rule rule = body_rule(rules.kind, buf, &more_prompt);
    if (rule == Rule::Stop) break;
    if (rule == Rule::Skip) {
      if (!give()) return;
      continue;
    }
    const bool line_end = buf[length - 1] == '\n';
    if (joined_number == 0) joined_number = this_read;
    joined.append(buf, line_end ? length - 1 : length);
    if ((line_end || joined.size() >= MESSAGE_LINE_MAX) && !give()) return;
  }
  give();
}

bool raw_match_may_begin(const RawMatch& m, uint64_t title_offset, int kind) {
  uint64_t region = title_offset;
  if (kind == LOG_KZ && m.offset >= region + KZ_RECORD) region += KZ_RECORD;
  // Counted from a place before the message's text began, the count may not hold.
  return !m.counted || m.counted_from() < region || m.at_char_start;
}

namespace {

// The lines a walk of one message gives (walk(on_line)) that hold the text, each with the
// message's title, which the walk gives first and keeps while it goes on.
template <typename Walk>
size_t matching_lines(const SearchText& text, Walk walk,
                      const std::function<bool(const LineMatch&)>& on_match) {
  size_t count = 0;
  std::string_view title;
  walk([&](const MessageLine& line) {
    if (line.is_title) title = line.text;
    LineMatch m;
    m.at = find_search_text(text, line.text.data(), line.text.size(), &m.length);
    if (m.at == SEARCH_NOT_FOUND) return true;
    m.line = line;
    m.title = title;
    ++count;
    return on_match(m);
  });
  return count;
}

}  // namespace

size_t search_message(const LogRules& rules, const SearchText& text, uint32_t i, bool titles_only,
                      const std::function<bool(const LineMatch&)>& on_match) {
  return matching_lines(
      text, [&](const auto& on_line) { walk_message_lines(rules, i, titles_only, on_line); },
      on_match);
}

size_t search_message(TextStream& log, char* buf, const LogRules& rules, const MessagePlace& m,
                      const SearchText& text, bool titles_only,
                      const std::function<bool(const LineMatch&)>& on_match) {
  return matching_lines(
      text,
      [&](const auto& on_line) { walk_message_lines(log, buf, rules, m, titles_only, on_line); },
      on_match);
}

namespace {

// Messages the sweep finds before they are read one by one.
constexpr size_t WAITING_MAX = 256;
// Bytes of the window kept before the sweep's place, to find a character start in.
constexpr size_t KEPT_BEHIND = 512;

}  // namespace

MessageSearch::MessageSearch(const LogRules& rules, const SearchText& text, bool titles_only,
                             uint32_t from, uint32_t to)
    : rules_(rules),
      text_(text),
      titles_only_(titles_only),
      to_(std::min(to, g_titleCount)),
      message_(from),
      sweep_from_(from < to_ ? uint64_t{g_titleOffsets[from]} : 0),
      sweep_end_(to_ < g_titleCount ? uint64_t{g_titleOffsets[to_]} : UINT64_MAX),
      swept_(from >= to_) {}

bool MessageSearch::next(uint32_t* index, uint64_t* line_number) {
  uint32_t i = 0;
  while (next_candidate(&i)) {
    bool found = false;
    search_message(rules_, text_, i, titles_only_, [&](const LineMatch& m) {
      *line_number = m.line.line_number;
      found = true;
      return false;
    });
    if (found) {
      *index = i;
      return true;
    }
  }
  return false;
}

bool MessageSearch::next_candidate(uint32_t* index) {
  while (next_waiting_ == waiting_.size()) {
    waiting_.clear();
    next_waiting_ = 0;
    if (swept_ || failed_) return false;
    sweep();
  }
  *index = waiting_[next_waiting_++];
  return true;
}

// Whether the match found at window[at] may begin at a character start: characters are
// counted from the last byte before it after which one always begins, or from the start
// of the message's text (its title line, or a KZ body) when that comes first. When
// neither lies in the window, it may.
bool MessageSearch::maybe_at_char_start(const char* window, size_t at, uint64_t base,
                                        uint32_t message) const {
  uint64_t region = g_titleOffsets[message];
  if (rules_.kind == LOG_KZ && base + at >= region + KZ_RECORD) region += KZ_RECORD;
  const size_t floor = region > base ? static_cast<size_t>(region - base) : 0;
  const auto* p = reinterpret_cast<const unsigned char*>(window);
  size_t k = at;
  while (k > floor && !is_sjis_sync_byte(p[k - 1])) --k;
  if (k == floor && region < base) return true;
  while (k < at) k += sjis_char_length(p + k, at + 1 - k);
  return k == at;
}

void MessageSearch::use_raw_matches(RawMatches matches) {
  raw_ = std::move(matches);
  next_raw_ = 0;
  raw_given_ = !raw_.failed;
}

// Takes the raw matches found beforehand, as the sweep takes its own. True when the sweep
// has nothing left to do for now (the range is done, or as many messages as it holds
// wait); false when it goes on reading where the raw matches end.
void MessageSearch::move_to_message_of(uint64_t offset) {
  while (message_ + 1 < to_ && g_titleOffsets[message_ + 1] <= offset) ++message_;
}

bool MessageSearch::queue_message() {
  waiting_.push_back(message_);
  if (message_ + 1 >= to_) {
    swept_ = true;
    return true;
  }
  // The rest of this message needs no look: the sweep goes on at the next one.
  ++message_;
  sweep_from_ = g_titleOffsets[message_];
  return waiting_.size() == WAITING_MAX;
}

bool MessageSearch::take_raw_matches() {
  for (; next_raw_ < raw_.found.size(); ++next_raw_) {
    const RawMatch& m = raw_.found[next_raw_];
    if (m.offset < sweep_from_) continue;
    if (m.offset >= sweep_end_) break;
    move_to_message_of(m.offset);
    if (!raw_match_may_begin(m, g_titleOffsets[message_], rules_.kind)) continue;
    if (queue_message()) {
      if (!swept_) ++next_raw_;
      return true;
    }
  }
  raw_given_ = false;
  if (raw_.whole || next_raw_ < raw_.found.size()) {
    // Every match of the range was among them.
    swept_ = true;
    return true;
  }
  if (sweep_from_ < raw_.until) sweep_from_ = raw_.until;
  return false;
}

bool MessageSearch::sweep_window(SearchSweep& candidates, const char* window, size_t size,
                                 uint64_t base, size_t limit, size_t& at) {
  candidates.start(window, size);
  while (at < limit) {
    const size_t c = candidates.next(at);
    if (c >= limit) {
      at = limit;
      break;
    }
    at = c + 1;
    if (match_search_text_at(text_, window + c, size - c) == 0) continue;
    move_to_message_of(base + c);
    if (!maybe_at_char_start(window, c, base, message_)) continue;
    if (queue_message()) return true;
    if (sweep_from_ >= base + limit) break;
    at = static_cast<size_t>(sweep_from_ - base);
  }
  return false;
}

bool MessageSearch::move_past(TextStream& log, uint64_t base, size_t size, size_t at) {
  if (sweep_from_ < base + at) sweep_from_ = base + at;
  if (sweep_from_ > base + size) {
    // The next message begins past what was read: the bytes before it are not read.
    if (log.seek(sweep_from_, sweep_end_)) return true;
    failed_ = true;
    return false;
  }
  const size_t done = static_cast<size_t>(sweep_from_ - base);
  log.take(done > KEPT_BEHIND ? done - KEPT_BEHIND : 0);
  return true;
}

void MessageSearch::sweep() {
  if (raw_given_ && take_raw_matches()) return;
  TextStream& log = g_logFile;
  if (!log.seek(sweep_from_, sweep_end_)) {
    failed_ = true;
    return;
  }
  const size_t kept_ahead = text_.raw_max;
  SearchSweep candidates(text_);
  for (;;) {
    const bool more = log.read_ahead();
    if (log.error()) {
      failed_ = true;
      return;
    }
    const char* window = log.window();
    const size_t size = log.window_size();
    const uint64_t base = log.tell();
    // A match that may run past the window is looked at once more has come.
    const size_t limit = more ? (size > kept_ahead ? size - kept_ahead : 0) : size;
    size_t at = sweep_from_ > base ? static_cast<size_t>(sweep_from_ - base) : 0;
    if (sweep_window(candidates, window, size, base, limit, at)) return;
    if (!more && at >= size) {
      swept_ = true;
      return;
    }
    if (!move_past(log, base, size, at)) return;
  }
}
