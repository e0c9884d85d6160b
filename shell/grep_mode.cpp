#include "shell/grep_mode.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "logindex/message_search.h"
#include "logindex/title_index.h"
#include "logopen/log_kind.h"
#include "logopen/log_open.h"
#include "logopen/log_state.h"
#include "shell/batch_output.h"
#include "shell/exit_error.h"
#include "shell/grep_files.h"
#include "shell/grep_rows.h"
#include "shell/open_reports.h"
#include "text/archive_input.h"
#include "text/file_name.h"
#include "text/input_file.h"
#include "text/search_text.h"
#include "text/sjis_fold.h"

namespace {

// Writes the Shift-JIS text as a field.
void put_text(BatchOutput& out, std::string_view sjis) {
  for_each_grep_piece(sjis, [&](char* piece, size_t n) {
    char* o = out.begin_row();
    out.end_row(out.field(o, piece, n, BatchOutput::TEXT_MAX));
  });
}

// Writes bytes that are already what goes out (the file name, numbers).
void put_bytes(BatchOutput& out, std::string_view bytes) { put_grep_bytes(out, bytes); }

void put_number(BatchOutput& out, uint64_t n, char after) {
  char* o = write_decimal(out.begin_row(), n);
  *o++ = after;
  out.end_row(o);
}

// Raw matches held at a time beyond which the search sweeps the log itself.
constexpr size_t RAW_MATCHES_AHEAD = 65536;

// The search of one log, made while its index is. After each part of a split scan is
// stored, the messages whose ends are then known are searched with the raw matches found
// so far, so that their lines are written while the threads read on; the rest once the
// scan is over.
class LogGrep {
 public:
  LogGrep(const GrepRequest& r, const SearchText& text, BatchOutput& out, const std::string& file)
      : r_(r),
        text_(text),
        out_(out),
        name_(shown_name(file)),
        ascii_is_utf8_(!r.raw && sjis_ascii_is_utf8()),
        part_search_{.titles_only = r.titles_only,
                     .lines = !r.count,
                     .text_field = &LogGrep::text_field,
                     .line_head = &LogGrep::line_head,
                     .context = this} {}

  TitleScanHooks hooks() {
    TitleScanHooks h;
    h.search = &text_;
    h.raw_matches = &raw_;
    h.raw_max = RAW_MATCHES_AHEAD;
    h.part_search = &part_search_;
    h.part_stored = [](void* context, const PartFinds& finds) {
      auto& grep = *static_cast<LogGrep*>(context);
      if (finds.searched) grep.take_finds(finds);
      if (g_titleCount > 0) grep.search_up_to(g_titleCount - 1);  // the last may go on
    };
    h.context = this;
    return h;
  }
  // Searches the messages up to (not including) `to`.
  void search_up_to(uint32_t to);
  uint64_t messages() const { return messages_; }
  bool failed() const { return failed_; }

 private:
  // Writes the lines of message i that hold the text; true when there are any.
  bool write_lines(uint32_t i);
  // The messages before a part's first title, then what its thread found in the part.
  void take_finds(const PartFinds& finds);
  // A title or a line a part's thread found, as a field.
  static void text_field(const void* context, std::string_view sjis, std::string& out) {
    const auto& grep = *static_cast<const LogGrep*>(context);
    append_grep_text(out, sjis, grep.r_.raw, grep.ascii_is_utf8_);
  }
  // The file name, the index and the line number of a line a part's thread found.
  static void line_head(const void* context, uint64_t index, uint64_t line_number,
                        std::string& out) {
    append_grep_head(out, static_cast<const LogGrep*>(context)->name_, index, line_number);
  }

  const GrepRequest& r_;
  const SearchText& text_;
  BatchOutput& out_;
  const std::string name_;
  const bool ascii_is_utf8_;
  const PartSearch part_search_;
  RawMatches raw_;         // filled by the scan, in file order
  size_t next_raw_ = 0;    // the first raw match not yet handed to a search
  uint32_t searched_ = 0;  // messages searched
  uint64_t messages_ = 0;  // messages that hold the text
  bool failed_ = false;
};

void LogGrep::search_up_to(uint32_t to) {
  if (to <= searched_ || failed_ || out_.failed()) return;
  // The raw matches of the messages searched now: all of them when the sweep got past
  // their end, else those it found, the search sweeping on from where it stopped.
  const uint64_t end = to < g_titleCount ? uint64_t{g_titleOffsets[to]} : UINT64_MAX;
  size_t k = next_raw_;
  while (k < raw_.found.size() && raw_.found[k].offset < end) ++k;
  RawMatches these;
  these.found.assign(raw_.found.begin() + static_cast<ptrdiff_t>(next_raw_),
                     raw_.found.begin() + static_cast<ptrdiff_t>(k));
  these.until = raw_.until;
  these.whole = raw_.whole || raw_.until >= end;
  these.failed = raw_.failed;
  next_raw_ = k;
  if (next_raw_ == raw_.found.size()) {
    raw_.found.clear();
    next_raw_ = 0;
  }
  MessageSearch search(open_log_rules(), text_, r_.titles_only, searched_, to);
  search.use_raw_matches(std::move(these));
  searched_ = to;
  uint32_t i = 0;
  uint64_t first_line = 0;
  if (r_.count) {
    while (search.next(&i, &first_line)) ++messages_;
  } else {
    // Each message that may hold the text is read once, its lines written as they come.
    while (!out_.failed() && search.next_candidate(&i))
      if (write_lines(i)) ++messages_;
  }
  failed_ = search.failed();
}

void LogGrep::take_finds(const PartFinds& finds) {
  search_up_to(finds.first_index);
  if (searched_ != finds.first_index || failed_) return;
  if (finds.finished) {
    out_.bytes(finds.tails);
  } else {
    // The part's rows could not be made: each line's head, then its tail.
    size_t from = 0;
    for (const PartFinds::Line& line : finds.lines) {
      if (out_.failed()) return;
      put_bytes(out_, name_);
      put_bytes(out_, "\t");
      put_number(out_, uint64_t{finds.first_index} + line.message, '\t');
      put_number(out_, finds.lines_before + line.line_number, '\t');
      put_bytes(out_, std::string_view(finds.tails).substr(from, line.tail_end - from));
      from = line.tail_end;
    }
  }
  messages_ += finds.messages;
  searched_ = finds.first_index + finds.inner;
}

bool LogGrep::write_lines(uint32_t i) {
  return search_message(open_log_rules(), text_, i, r_.titles_only, [&](const LineMatch& m) {
           put_bytes(out_, name_);
           put_bytes(out_, "\t");
           put_number(out_, m.line.index, '\t');
           put_number(out_, m.line.line_number, '\t');
           put_text(out_, m.title);
           put_bytes(out_, "\t");
           put_text(out_, m.line.text);
           put_bytes(out_, "\n");
           return !out_.failed();
         }) > 0;
}

// Opens the log and makes its index with the search's hooks; false, the error reported,
// when it cannot be searched.
bool index_log(const GrepRequest& r, const std::string& file, const TitleScanHooks& hooks) {
  LogOpenNote note;
  const LogOpen e =
      open_the_log(file,
                   LogOpenRequest{.option = LogRules{.kind = r.kind, .old_nifty = r.old_nifty},
                                  .input = InputOptions{.encoding = r.encoding}},
                   &note);
  if (e == LogOpen::CHOOSE_MEMBER) {
    report_member_needed(file, note.input.members.size());
    return false;
  }
  // The log was read, whatever its kind: what it was read as is said.
  if (e == LogOpen::OPENED || e == LogOpen::UNKNOWN_KIND)
    report_encoding_read(g_fileName, note.input);
  if (e != LogOpen::OPENED) {
    print_exit_error(open_exit_error(e),
                     e == LogOpen::UNKNOWN_KIND || note.detail.empty() ? file : note.detail);
    return false;
  }
  switch (scan_title_index(open_log_rules(), hooks)) {
    case TITLE_SCAN_DONE: return true;
    case TITLE_SCAN_NO_OFFSETS:
      print_exit_error(EXIT_ERROR_NO_MEMORY, EXIT_DETAIL_OFFSET_TABLE);
      return false;
    case TITLE_SCAN_NO_LINES:
      print_exit_error(EXIT_ERROR_NO_MEMORY, EXIT_DETAIL_LINE_TABLE);
      return false;
    default:
      // A log without titles has no message to hold the text; one that could not be read
      // is said, as a search that fails to read it is.
      if (!g_logFile.error()) return true;
      print_exit_error(EXIT_ERROR_CANNOT_OPEN, file);
      return false;
  }
}

GrepFileResult grep_file(const GrepRequest& r, const SearchText& text, const std::string& file,
                         BatchOutput& out) {
  GrepFileResult result;
  LogGrep grep(r, text, out, file);
  if (!index_log(r, file, grep.hooks())) return result;
  grep.search_up_to(g_titleCount);
  result.messages = grep.messages();
  if (grep.failed()) {
    print_exit_error(EXIT_ERROR_CANNOT_OPEN, file);
    return result;
  }
  result.readable = true;
  if (r.count) {
    if (r.files.size() > 1) {
      put_bytes(out, shown_name(file));
      put_bytes(out, "\t");
    }
    put_number(out, result.messages, '\n');
  }
  return result;
}

}  // namespace

int run_grep(const GrepRequest& r) {
  SearchText text;
  std::string bad;
  switch (search_text_from_utf8(r.text, &text, &bad)) {
    case SearchTextError::NONE: break;
    case SearchTextError::EMPTY:
      std::fprintf(stderr, "tanlog: --grep needs a text to look for\n");
      return GREP_TROUBLE;
    case SearchTextError::CONTROL_CHARACTER:
      std::fprintf(stderr, "tanlog: --grep: the text holds a control character\n");
      return GREP_TROUBLE;
    case SearchTextError::TOO_LONG:
      std::fprintf(stderr, "tanlog: --grep: the text is longer than %zu characters\n",
                   SEARCH_TEXT_MAX_CHARS);
      return GREP_TROUBLE;
    case SearchTextError::NO_SHIFT_JIS_FORM:
      std::fprintf(stderr, "tanlog: --grep: '%s' has no Shift-JIS form\n", shown_name(bad).c_str());
      return GREP_TROUBLE;
  }
  int failed_table = 0;
  if (!alloc_title_index(&failed_table)) {
    print_exit_error(EXIT_ERROR_NO_MEMORY,
                     failed_table == 2 ? EXIT_DETAIL_LINE_TABLE : EXIT_DETAIL_OFFSET_TABLE);
    return GREP_TROUBLE;
  }
  BatchOutput out(STDOUT_FILENO, r.raw);
  bool matched = false, trouble = false;
  if (r.files.size() > 1) {
    // Several logs are searched side by side (shell/grep_files.h); a few of them here.
    const GrepFilesResult all = grep_files(r, text, out, [&](const std::string& file) {
      const GrepFileResult result = grep_file(r, text, file, out);
      g_logFile.close();
      return result;
    });
    matched = all.matched;
    trouble = all.trouble;
  } else {
    for (const std::string& file : r.files) {
      const GrepFileResult result = grep_file(r, text, file, out);
      matched = matched || result.messages > 0;
      trouble = trouble || !result.readable;
      g_logFile.close();
    }
  }
  if (!out.finish()) {
    std::fprintf(stderr, "tanlog: cannot write the output: %s\n", std::strerror(errno));
    return GREP_TROUBLE;
  }
  return trouble ? GREP_TROUBLE : matched ? GREP_MATCHED : GREP_NOTHING;
}
