#include "shell/grep_mode.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <thread>

#include "logindex/log_state.h"
#include "logindex/message_search.h"
#include "logindex/title_index.h"
#include "shell/batch_output.h"
#include "shell/exit_error.h"
#include "shell/log_open.h"
#include "shell/options.h"
#include "text/archive_input.h"
#include "text/file_name.h"
#include "text/input_file.h"
#include "text/search_text.h"
#include "text/sjis_fold.h"

namespace {

// Bytes of text turned into one piece of a row at a time.
constexpr size_t PIECE = 1000;

// Writes the Shift-JIS text as a field, in pieces cut between characters.
void put_text(BatchOutput& out, std::string_view sjis) {
  const auto* p = reinterpret_cast<const unsigned char*>(sjis.data());
  for (size_t k = 0; k < sjis.size();) {
    size_t n = 0;
    while (k + n < sjis.size() && n < PIECE) n += sjis_char_length(p + k + n, sjis.size() - k - n);
    char piece[BatchOutput::TEXT_MAX];
    std::memcpy(piece, sjis.data() + k, n);
    char* o = out.begin_row();
    out.end_row(out.field(o, piece, n, sizeof piece));
    k += n;
  }
}

// Writes bytes that are already what goes out (the file name, numbers).
void put_bytes(BatchOutput& out, std::string_view bytes) {
  for (size_t k = 0; k < bytes.size(); k += BatchOutput::ROW_ROOM) {
    const size_t n = std::min(BatchOutput::ROW_ROOM, bytes.size() - k);
    char* o = out.begin_row();
    std::memcpy(o, bytes.data() + k, n);
    out.end_row(o + n);
  }
}

void put_number(BatchOutput& out, uint64_t n, char after) {
  char* o = write_decimal(out.begin_row(), n);
  *o++ = after;
  out.end_row(o);
}

struct FileResult {
  bool readable = false;
  uint64_t messages = 0;  // messages that hold the text
};

// The error line of a log that cannot be searched.
void report(int code, std::string_view detail) {
  std::fprintf(stderr, "%s\n", exit_error_line(code, detail).c_str());
}

bool index_log(const GrepRequest& r, const std::string& file, LogEncoding encoding) {
  g_fileName = file;
  LogOpenNote note;
  const int e = open_log_file(g_fileName, g_logFile, {}, InputOptions{.encoding = encoding}, &note);
  if (e == LOG_OPEN_CHOOSE_MEMBER) {
    report_member_needed(file, note.input.members.size());
    return false;
  }
  if (e != 0) {
    report(e, note.detail.empty() ? file : note.detail);
    return false;
  }
  g_fileName = note.opened_name;
  report_encoding_read(g_fileName, note.input);
  g_kind = r.kind ? r.kind : decide_kind(log_kind_name(g_fileName), LOG_NONE);
  g_oldNifty = r.old_nifty;
  if (g_kind == LOG_NONE) {
    report(EXIT_ERROR_UNKNOWN_KIND, file);
    return false;
  }
  switch (scan_title_index(TitleScanHooks{})) {
    case TITLE_SCAN_DONE: return true;
    case TITLE_SCAN_NO_OFFSETS:
      report(EXIT_ERROR_NO_MEMORY, EXIT_DETAIL_OFFSET_TABLE);
      return false;
    case TITLE_SCAN_NO_LINES: report(EXIT_ERROR_NO_MEMORY, EXIT_DETAIL_LINE_TABLE); return false;
    default:
      // A log without titles has no message to hold the text, unless it could not be read.
      return !g_logFile.error();
  }
}

// Raw matches found beyond this many are left to the search itself.
constexpr size_t RAW_MATCHES_AHEAD = 65536;

// A log that is read where it lies, which a second stream can read beside the first: a
// regular file in Shift-JIS. A copy (a pipe, a .gz, an archive's member) or a log
// converted from another encoding is searched in the copy alone, whose offsets are not
// the file's.
// `encoding` is the one asked for; for a regular file read where it lies, AUTO becomes the
// guess, made once here and then handed to the open, which need not read the sample again.
bool read_in_place(const std::string& file, LogEncoding& encoding) {
  struct stat st;
  if (file == STANDARD_INPUT_NAME || is_gzip_name(file) || is_archive_name(file)) return false;
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (encoding == LogEncoding::AUTO) encoding = guess_file_encoding(file);
  return encoding == LogEncoding::SJIS;
}

FileResult grep_file(const GrepRequest& r, const SearchText& text, const std::string& file,
                     BatchOutput& out) {
  FileResult result;
  // The raw bytes are swept for the text on a thread of their own while the title index
  // is made: the search then reads only the messages around what it found.
  RawMatches ahead;
  std::thread sweeper;
  LogEncoding encoding = r.encoding;
  const bool in_place = read_in_place(file, encoding);
  if (in_place)
    sweeper = std::thread([&] { ahead = find_raw_matches(text, file, RAW_MATCHES_AHEAD); });
  const bool indexed = index_log(r, file, encoding);
  if (sweeper.joinable()) sweeper.join();
  if (!indexed) return result;
  const std::string name = shown_name(file);
  MessageSearch search(text, r.titles_only, 0, g_titleCount);
  if (in_place) search.use_raw_matches(std::move(ahead));
  uint32_t i = 0;
  uint64_t first_line = 0;
  while (!out.failed() && search.next(&i, &first_line)) {
    ++result.messages;
    if (r.count) continue;
    std::string title;
    walk_message_lines(i, r.titles_only, [&](const MessageLine& line) {
      if (line.is_title) title = std::string(line.text);
      if (find_search_text(text, line.text.data(), line.text.size()) == SEARCH_NOT_FOUND)
        return true;
      put_bytes(out, name);
      put_bytes(out, "\t");
      put_number(out, line.index, '\t');
      put_number(out, line.line_number, '\t');
      put_text(out, title);
      put_bytes(out, "\t");
      put_text(out, line.text);
      put_bytes(out, "\n");
      return !out.failed();
    });
  }
  if (search.failed()) {
    report(EXIT_ERROR_CANNOT_OPEN, file);
    return result;
  }
  result.readable = true;
  if (r.count) {
    if (r.files.size() > 1) {
      put_bytes(out, name);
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
    report(EXIT_ERROR_NO_MEMORY,
           failed_table == 2 ? EXIT_DETAIL_LINE_TABLE : EXIT_DETAIL_OFFSET_TABLE);
    return GREP_TROUBLE;
  }
  BatchOutput out(STDOUT_FILENO, r.raw);
  bool matched = false, trouble = false;
  for (const std::string& file : r.files) {
    const FileResult result = grep_file(r, text, file, out);
    matched = matched || result.messages > 0;
    trouble = trouble || !result.readable;
    g_logFile.close();
    if (out.failed()) break;
  }
  if (!out.finish()) {
    std::fprintf(stderr, "tanlog: cannot write the output: %s\n", std::strerror(errno));
    return GREP_TROUBLE;
  }
  return trouble ? GREP_TROUBLE : matched ? GREP_MATCHED : GREP_NOTHING;
}
