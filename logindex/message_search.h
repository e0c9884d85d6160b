// Searching the open log message by message: the lines of a message as a search sees
// them, the lines of one message that hold a search text, and the next message (by the
// title index) that holds one, found at the speed of a plain read of the log.
//
// The text of message i is its title text (the full form) and the lines of its body as
// the log holds them: the lines load_body lays out (the kind's rules end and skip lines
// alike), each whole before it is cut to the screen's width, a line cut by the 510-byte
// read joined again. Each line has the line number of its first read, as the title index
// counts them. Everything here moves g_logFile and overwrites g_lineBuf.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "logopen/log_kind.h"
#include "text/search_text.h"

class SearchSweep;
class TextStream;
#include "logindex/raw_matches.h"

struct MessageLine {
  uint32_t index = 0;        // the message
  uint64_t line_number = 0;  // of the line's first read
  std::string_view text;     // Shift-JIS, without its line end; valid during the call
  bool is_title = false;     // the title text, not a line of the body
};

// Calls on_line for the title of message i and then, unless titles_only, for each line of
// its body, in order, read by `rules`, until it returns false. Nothing for an invalid
// index. A line longer than MESSAGE_LINE_MAX bytes comes in parts of that size.
constexpr size_t MESSAGE_LINE_MAX = 64 * 1024;
void walk_message_lines(const LogRules& rules, uint32_t i, bool titles_only,
                        const std::function<bool(const MessageLine&)>& on_line);

// Where a message lies: its title line's raw offset and line number, and the raw offset
// where it ends (the next title's first byte; UINT64_MAX for the last).
struct MessagePlace {
  uint32_t index = 0;
  uint64_t offset = 0;
  uint64_t end = 0;
  uint64_t line_number = 0;
};
// The same walk of a message given by its place, read through `log` into `buf` (of
// LINE_READ_SIZE bytes), on any thread whose stream and buffer these are: the index
// tables are not read.
void walk_message_lines(TextStream& log, char* buf, const LogRules& rules, const MessagePlace& m,
                        bool titles_only, const std::function<bool(const MessageLine&)>& on_line);

// Whether a raw match may begin a match in the message of a log of `kind` whose title
// line is at title_offset: its character start was counted from inside the message's
// text, or could not be.
bool raw_match_may_begin(const RawMatch& m, uint64_t title_offset, int kind);

struct LineMatch {
  MessageLine line;
  size_t at = 0;           // the first match in line.text
  size_t length = 0;       // its byte length
  std::string_view title;  // the message's title text; valid during the call
};

// Calls on_match for each line of message i (its title only, when titles_only) that holds
// the text, until it returns false; returns the number of such lines it was called for.
size_t search_message(const LogRules& rules, const SearchText& text, uint32_t i, bool titles_only,
                      const std::function<bool(const LineMatch&)>& on_match);
// The same for a message given by its place, read as walk_message_lines reads it there.
size_t search_message(TextStream& log, char* buf, const LogRules& rules, const MessagePlace& m,
                      const SearchText& text, bool titles_only,
                      const std::function<bool(const LineMatch&)>& on_match);

// The messages from `from` up to (not including) `to` of the open log, read by `rules`,
// that hold a search text, one after the other. A sweep over the raw bytes of the log finds the
// places that may hold it (SearchSweep, then a match at a character start); only the messages
// around them are read as search_message reads them. g_logFile may be used between calls.
class MessageSearch {
 public:
  MessageSearch(const LogRules& rules, const SearchText& text, bool titles_only, uint32_t from,
                uint32_t to);
  // The next message that holds the text: its index, and its first line that does.
  // False when no message is left, or when the log could not be read (failed()).
  bool next(uint32_t* index, uint64_t* line_number);
  // The next message the sweep found that may hold the text, not read here: for a caller
  // that reads its lines itself (search_message, walk_message_lines). False as next()
  // is; both take from one queue.
  bool next_candidate(uint32_t* index);
  bool failed() const { return failed_; }
  // Hands over the raw matches of the log found from its start beforehand (by the scan
  // that made the index, in the same sweep): the sweep then takes them instead of reading
  // the bytes they cover. Before the first next().
  void use_raw_matches(RawMatches matches);

 private:
  void sweep();
  bool take_raw_matches();
  // The sweep's message becomes the one the byte at `offset` belongs to.
  void move_to_message_of(uint64_t offset);
  // The sweep's message holds the text: it is queued, and the sweep goes on at the next
  // message. True when the search need look no further for now (the range is swept, or
  // the queue is full).
  bool queue_message();
  // One window of the sweep: true when the sweep is over for now (the range swept, or
  // the queue full); `at` is where the look stopped.
  bool sweep_window(SearchSweep& candidates, const char* window, size_t size, uint64_t base,
                    size_t limit, size_t& at);
  // The stream moved on past what the sweep has looked at; false when it cannot be.
  bool move_past(TextStream& log, uint64_t base, size_t size, size_t at);
  bool maybe_at_char_start(const char* window, size_t at, uint64_t base, uint32_t message) const;

  LogRules rules_;
  const SearchText& text_;
  bool titles_only_;
  uint32_t to_;
  uint32_t message_;     // the message the sweep is in
  uint64_t sweep_from_;  // raw offset where the sweep goes on
  uint64_t sweep_end_;   // raw offset where the range ends
  bool swept_ = false;   // the sweep reached the end of the range
  bool failed_ = false;
  std::vector<uint32_t> waiting_;  // messages the sweep found, in order
  size_t next_waiting_ = 0;
  RawMatches raw_;  // found beforehand; taken from next_raw_ on
  size_t next_raw_ = 0;
  bool raw_given_ = false;
};
