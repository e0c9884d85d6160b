#include "logindex/whole_log_search.h"

#include <new>
#include <sys/stat.h>
#include <vector>

#include "logindex/line_scanner.h"
#include "logindex/message_access.h"
#include "logindex/raw_matches.h"
#include "logindex/title_index.h"
#include "logindex/title_piece.h"
#include "logindex/title_rules.h"
#include "text/input_file.h"

namespace {

struct Title {
  uint64_t offset = 0;
  uint64_t line_number = 0;
};

// The titles and raw matches of the log found so far, and the messages searched: message
// first_ + k has title titles_[k]; a message is searched once the sweep is past its end.
class WholeLog {
 public:
  WholeLog(TextStream& reader, const LogRules& rules, const SearchText& text,
           const WholeLogSearch& how,
           const std::function<bool(const MessagePlace&, const LineMatch&)>& on_line)
      : reader_(reader),
        rules_(rules),
        text_(text),
        how_(how),
        on_line_(on_line),
        finder_(text, 0, RAW_MATCHES_HELD) {}

  RawMatchFinder& finder() { return finder_; }
  // The finder holds as many raw matches as it may: it finds no more.
  bool full() { return finder_.matches().found.size() >= RAW_MATCHES_HELD; }
  uint64_t titles_found() const { return first_ + titles_.size(); }
  bool stopped() const { return stopped_; }

  // A title more: the messages before it that the sweep is past are searched.
  void add(uint64_t offset, uint64_t line_number) {
    titles_.push_back(Title{.offset = offset, .line_number = line_number});
    search_ready(false);
  }
  // The sweep is over: every message left is searched.
  void finish() { search_ready(true); }

 private:
  // Searches the messages whose end the sweep is past (every one, `all`).
  void search_ready(bool all);
  // Whether message k (of titles_) may hold the text: a raw match in it may begin a
  // match, or the raw matches stopped short of its end. Moves past its raw matches.
  bool may_hold(size_t k, uint64_t end);
  void search_message_at(size_t k, uint64_t end);

  TextStream& reader_;
  const LogRules rules_;
  const SearchText& text_;
  const WholeLogSearch& how_;
  const std::function<bool(const MessagePlace&, const LineMatch&)>& on_line_;
  RawMatchFinder finder_;
  std::vector<Title> titles_;
  uint64_t first_ = 0;    // the message of titles_[0]
  size_t next_raw_ = 0;   // the first raw match not yet looked at
  bool stopped_ = false;  // on_line returned false
  char buf_[LINE_READ_SIZE];
};

bool WholeLog::may_hold(size_t k, uint64_t end) {
  const RawMatches& raw = finder_.matches();
  const uint64_t offset = titles_[k].offset;
  bool may = false;
  for (; next_raw_ < raw.found.size() && raw.found[next_raw_].offset < end; ++next_raw_) {
    const RawMatch& m = raw.found[next_raw_];
    if (m.offset >= offset && !may) may = raw_match_may_begin(m, offset, rules_.kind);
  }
  return may;
}

void WholeLog::search_message_at(size_t k, uint64_t end) {
  const MessagePlace place{.index = static_cast<uint32_t>(first_ + k),
                           .offset = titles_[k].offset,
                           .end = end,
                           .line_number = titles_[k].line_number};
  search_message(reader_, buf_, rules_, place, text_, how_.titles_only, [&](const LineMatch& m) {
    if (!on_line_(place, m)) stopped_ = true;
    return !stopped_ && !how_.first_line_only;
  });
}

void WholeLog::search_ready(bool all) {
  RawMatches& raw = finder_.matches();
  size_t k = 0;
  for (; k < titles_.size() && !stopped_; ++k) {
    const bool last = k + 1 == titles_.size();
    if (last && !all) break;
    const uint64_t end = last ? UINT64_MAX : titles_[k + 1].offset;
    // The raw matches of the message are all in once the sweep is past its end.
    if (!all && raw.until < end) break;
    if (may_hold(k, end)) search_message_at(k, end);
  }
  // The messages searched, and the raw matches looked at, are let go.
  titles_.erase(titles_.begin(), titles_.begin() + static_cast<ptrdiff_t>(k));
  first_ += k;
  if (next_raw_ > 0 && (next_raw_ == raw.found.size() || next_raw_ >= 4096)) {
    raw.found.erase(raw.found.begin(), raw.found.begin() + static_cast<ptrdiff_t>(next_raw_));
    next_raw_ = 0;
  }
}

// The sweep of the log for one kind, fixed at compile time as in the one scan.
template <int KIND>
WholeLogEnd sweep_kind(TextStream& log, int old_nifty, const WholeLogSearch& how, WholeLog& w) {
  LineScanner lines(log, title_wanted_starts(KIND), SweepWidth::WIDEST, &w.finder());
  LinePiece piece;
  bool in_region = false;
  const uint64_t stride = how.abandon_stride > 0 ? how.abandon_stride : 1;
  uint64_t next_poll = stride;
  while (lines.next(piece)) {
    if (w.full()) return WholeLogEnd::TOO_MANY_MATCHES;
    if (how.abandon && piece.line_number >= next_poll) {
      next_poll = (piece.line_number / stride + 1) * stride;
      if (how.abandon->load(std::memory_order_relaxed)) return WholeLogEnd::ABANDONED;
    }
    if (KIND == LOG_ABCNET && !abcnet_region_step(piece.text, piece.length, &in_region)) continue;
    if (!piece_is_title<KIND>(piece, old_nifty)) continue;
    if (w.titles_found() == UINT32_MAX) return WholeLogEnd::NO_MEMORY;
    w.add(piece.offset, piece.line_number);
    if (w.stopped()) return WholeLogEnd::STOPPED;
  }
  if (log.error()) return WholeLogEnd::READ_FAILED;
  return w.full() ? WholeLogEnd::TOO_MANY_MATCHES : WholeLogEnd::DONE;
}

WholeLogEnd sweep_by_kind(TextStream& log, const LogRules& rules, const WholeLogSearch& how,
                          WholeLog& w) {
  return with_title_kind(rules.kind, [&](auto kind) {
    return sweep_kind<decltype(kind)::value>(log, rules.old_nifty, how, w);
  });
}

}  // namespace

WholeLogEnd search_whole_log(
    TextStream& log, const LogRules& rules, const SearchText& text, const WholeLogSearch& how,
    const std::function<bool(const MessagePlace&, const LineMatch&)>& on_line) {
  TextStream reader;
  if (!log.seek(0) || !reader.open_copy_of(log)) return WholeLogEnd::READ_FAILED;
  try {
    WholeLog w(reader, rules, text, how, on_line);
    const WholeLogEnd e = sweep_by_kind(log, rules, how, w);
    if (e != WholeLogEnd::DONE) return e;
    if (w.titles_found() == 0) return WholeLogEnd::NO_TITLES;
    w.finder().reached_end();
    w.finish();
    return w.stopped() ? WholeLogEnd::STOPPED : WholeLogEnd::DONE;
  } catch (const std::bad_alloc&) {
    return WholeLogEnd::NO_MEMORY;
  }
}

void read_title_text(TextStream& log, char* buf, const LogRules& rules, const MessagePlace& place,
                     char* dest, int full_form) {
  read_title_text(log, buf, rules, place.offset, place.end, dest, full_form);
}

bool searched_through_index(const std::string& path, uint64_t large) {
  if (is_piped_input(path)) return true;
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         static_cast<uint64_t>(st.st_size) >= large && !is_gzip_name(path);
}
