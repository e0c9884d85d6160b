/*
 * Maps the outcome of opening a log to an exit error, and words the batch modes' notes on standard
 * error.
 */
#include "shell/open_reports.h"

#include <cstdio>

#include "shell/exit_error.h"
#include "text/file_name.h"

int open_exit_error(LogOpen result) {
  switch (result) {
    case LogOpen::OPENED: return EXIT_ERROR_NONE;
    case LogOpen::MISSING: return EXIT_ERROR_NO_FILE;
    case LogOpen::UNKNOWN_KIND: return EXIT_ERROR_UNKNOWN_KIND;
    default: return EXIT_ERROR_CANNOT_OPEN;
  }
}

void report_encoding_read(const std::string& name, const InputInfo& input) {
  // AUTO is as silent as SJIS, so a replaced count goes unreported for both.
  if (input.read_as == LogEncoding::SJIS || input.read_as == LogEncoding::AUTO) return;
  std::fprintf(stderr, "tanlog: %s: read as %s", shown_name(name).c_str(),
               log_encoding_label(input.read_as));
  // The newline waits until after this part, so the count joins the same line: 1 gives "; 1
  // character without", 2 gives "; 2 characters without".
  if (input.replaced > 0)
    std::fprintf(stderr, "; %llu character%s without a Shift-JIS form shown as \xE3\x80\x93",
                 static_cast<unsigned long long>(input.replaced), input.replaced == 1 ? "" : "s");
  std::fputc('\n', stderr);
}

void report_member_needed(const std::string& archive, size_t members) {
  std::fprintf(stderr,
               "tanlog: %s holds %zu logs: name one as ARCHIVE:MEMBER (see --list-members)\n",
               shown_name(archive).c_str(), members);
}
