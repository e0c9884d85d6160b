// The search of one whole log on the calling thread, through streams of its own and
// without the title index: the batch search of several logs and the folder search run
// one of these on each of their threads (text/ordered_jobs.h), a log each.
//
// The log is read once, in one sweep of its bytes: its titles are found as the one scan
// finds them (scan_title_index: the same rules, the same indexes and line numbers) and
// the raw matches of the text in the same sweep (logindex/raw_matches.h). Each message
// that one of them may begin a match in is read as search_message reads it (through a
// second stream of the same file) as soon as the sweep has passed its end, so that the
// titles and raw matches held at a time stay few. The lines found, and so the messages,
// are those search_message finds in the messages MessageSearch gives once the log is
// indexed. A text found more than RAW_MATCHES_HELD times in one stretch the sweep looks
// at (about a megabyte) ends the search (TOO_MANY_MATCHES): the log is to be searched
// through its index, whose search sweeps on by itself where the raw matches end.
//
// Nothing here touches g_logFile, g_lineBuf or the title index.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "logindex/message_search.h"
#include "logopen/log_kind.h"
#include "text/search_text.h"
#include "text/text_stream.h"

constexpr size_t RAW_MATCHES_HELD = 65536;

// Whether the log named `path` is to be searched through its index on the caller's thread
// rather than by search_whole_log on a thread of the pool: standard input, a pipe or a
// FIFO (read once, as they come), or a regular file of `large` bytes or more (not gzip
// data, which is copied first), which the split scan reads on threads of its own.
bool searched_through_index(const std::string& path, uint64_t large);

struct WholeLogSearch {
  bool titles_only = false;      // look at the titles alone
  bool first_line_only = false;  // of each message only its first line that holds the text
  // Looked at before a line is read, every abandon_stride reads; true ends the search.
  const std::atomic<bool>* abandon = nullptr;
  uint32_t abandon_stride = 4096;
};

enum class WholeLogEnd {
  DONE,              // every message was searched
  NO_TITLES,         // the log holds no title
  READ_FAILED,       // a read of the log failed while the titles were found
  NO_MEMORY,         // the titles or raw matches held could not grow
  ABANDONED,         // through WholeLogSearch::abandon
  STOPPED,           // on_line returned false
  TOO_MANY_MATCHES,  // more raw matches at a time than are held
};

// Searches the log `log` reads (a reading stream, from its start) by `rules`; on_line is
// called for each line that holds the text, message after message, line after line, with
// the place of its message, until it returns false. The stream is moved.
WholeLogEnd search_whole_log(
    TextStream& log, const LogRules& rules, const SearchText& text, const WholeLogSearch& how,
    const std::function<bool(const MessagePlace&, const LineMatch&)>& on_line);

// The title text of the message at `place` in the form `full_form` names (as
// fetch_title_text gives it), read through `log` into `buf` (LINE_READ_SIZE bytes) by
// the read_title_text of logindex/message_access.h; dest (256 bytes) is left as it was
// when the line cannot be read.
void read_title_text(TextStream& log, char* buf, const LogRules& rules, const MessagePlace& place,
                     char* dest, int full_form);
