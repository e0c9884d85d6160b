#include "shell/grep_files.h"

#include <atomic>
#include <cstdio>
#include <vector>

#include "logindex/title_index.h"
#include "logindex/whole_log_search.h"
#include "logopen/log_open.h"
#include "shell/exit_error.h"
#include "shell/grep_rows.h"
#include "shell/open_reports.h"
#include "text/file_name.h"
#include "text/input_file.h"
#include "text/ordered_jobs.h"
#include "text/sjis.h"

namespace {

// What the search of one log on a thread of the pool found; the caller's once done.
struct GrepJob {
  bool here = false;  // to be searched on the caller's thread in its turn
  LogOpen opened = LogOpen::MISSING;
  LogOpenNote note;
  WholeLogEnd end = WholeLogEnd::DONE;
  std::string rows;       // as they go out
  uint64_t messages = 0;  // that hold the text
};

// The search side by side: what every job reads.
struct GrepSide {
  const GrepRequest& r;
  const SearchText& text;
  bool ascii_is_utf8 = false;
  uint64_t large = 0;                // a regular file of this many bytes or more is searched here
  std::atomic<bool> abandon{false};  // the output failed: the jobs running end early
  std::vector<GrepJob> jobs;
};

// Job k: opens the log and searches it, its rows made as --grep writes them.
void search_side(GrepSide& side, size_t k) {
  const GrepRequest& r = side.r;
  const std::string& file = r.files[k];
  GrepJob& job = side.jobs[k];
  if (searched_through_index(file, side.large)) {
    job.here = true;
    return;
  }
  TextStream log;
  job.opened = open_log(file,
                        LogOpenRequest{.option = LogRules{.kind = r.kind, .old_nifty = r.old_nifty},
                                       .input = InputOptions{.encoding = r.encoding},
                                       .hooks = copy_hooks_stopped_by(side.abandon)},
                        log, &job.note);
  if (job.opened != LogOpen::OPENED) return;
  const std::string name = shown_name(file);
  uint64_t last = UINT64_MAX;
  job.end = search_whole_log(
      log, job.note.rules, side.text,
      WholeLogSearch{
          .titles_only = r.titles_only, .first_line_only = r.count, .abandon = &side.abandon},
      [&](const MessagePlace& place, const LineMatch& m) {
        if (place.index != last) ++job.messages;
        last = place.index;
        if (r.count) return true;
        std::string& rows = job.rows;
        append_grep_head(rows, name, place.index, m.line.line_number);
        append_grep_text(rows, m.title, r.raw, side.ascii_is_utf8);
        rows += '\t';
        append_grep_text(rows, m.line.text, r.raw, side.ascii_is_utf8);
        rows += '\n';
        return rows.size() <= GREP_ROWS_HELD;
      });
  if (job.end == WholeLogEnd::STOPPED || job.end == WholeLogEnd::TOO_MANY_MATCHES) {
    // Too many rows, or raw matches, to hold: the log is searched again in its turn,
    // through its index, its rows written as they are found.
    job = GrepJob{};
    job.here = true;
  }
}

// Writes what job k found, its notes and errors as the search of the file on this thread
// gives them.
GrepFileResult take_job(GrepSide& side, size_t k, BatchOutput& out) {
  const std::string& file = side.r.files[k];
  const GrepJob& job = side.jobs[k];
  const LogOpen e = job.opened;
  if (e == LogOpen::CHOOSE_MEMBER) {
    report_member_needed(file, job.note.input.members.size());
    return {};
  }
  if (e == LogOpen::OPENED || e == LogOpen::UNKNOWN_KIND)
    report_encoding_read(job.note.opened_name, job.note.input);
  if (e != LogOpen::OPENED) {
    print_exit_error(open_exit_error(e), e == LogOpen::UNKNOWN_KIND || job.note.detail.empty()
                                             ? file
                                             : job.note.detail);
    return {};
  }
  switch (job.end) {
    case WholeLogEnd::NO_MEMORY:
      print_exit_error(EXIT_ERROR_NO_MEMORY, EXIT_DETAIL_OFFSET_TABLE);
      return {};
    case WholeLogEnd::READ_FAILED: print_exit_error(EXIT_ERROR_CANNOT_OPEN, file); return {};
    default: break;
  }
  put_grep_bytes(out, job.rows);
  if (side.r.count) {
    std::string line = shown_name(file);
    line += '\t';
    append_grep_number(line, job.messages, '\n');
    put_grep_bytes(out, line);
  }
  return GrepFileResult{.readable = true, .messages = job.messages};
}

}  // namespace

GrepFilesResult grep_files(const GrepRequest& r, const SearchText& text, BatchOutput& out,
                           const std::function<GrepFileResult(const std::string& file)>& here) {
  const ScanSplit split = machine_scan_split();
  GrepSide side{.r = r,
                .text = text,
                .ascii_is_utf8 = !r.raw && sjis_ascii_is_utf8(),
                .large = split.min_log_size,
                .jobs = std::vector<GrepJob>(r.files.size())};
  const unsigned threads = split.search_threads > 0 ? split.search_threads : split.threads;
  OrderedJobs jobs(r.files.size(), threads, 2 * size_t{threads},
                   [&side](size_t k) { search_side(side, k); });
  GrepFilesResult result;
  for (size_t k = 0; k < r.files.size(); ++k) {
    while (jobs.wait(k, std::chrono::hours(1)) == OrderedJobs::Wait::WAITING) {}
    const GrepFileResult one = side.jobs[k].here ? here(r.files[k]) : take_job(side, k, out);
    side.jobs[k] = GrepJob{};
    result.matched = result.matched || one.messages > 0;
    result.trouble = result.trouble || !one.readable;
    if (out.failed()) {
      side.abandon.store(true, std::memory_order_relaxed);
      break;
    }
  }
  return result;
}
