#include "shell/batch_mode.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "logindex/message_access.h"
#include "logindex/message_threads.h"
#include "logindex/title_index.h"
#include "logindex/title_rules.h"
#include "logopen/log_kind.h"
#include "logopen/log_open.h"
#include "logopen/log_state.h"
#include "settings/settings.h"
#include "shell/batch_output.h"
#include "shell/exit_error.h"
#include "shell/grep_mode.h"
#include "shell/help_text.h"
#include "shell/list_writer.h"
#include "shell/log_export.h"
#include "shell/mark_store.h"
#include "shell/open_reports.h"
#include "shell/options.h"
#include "text/archive_input.h"
#include "text/file_name.h"
#include "text/sjis.h"

namespace {

constexpr int STATUS_ERROR = 1;
constexpr int STATUS_USAGE = 2;

constexpr const char* USAGE =
    "tanlog shows the titles of a log of a Japanese online service (KZ, NIFTY forum,\n"
    "ABC-NET board, Awa-talk, lyric data) as a list and reads its messages, on the\n"
    "screen and aloud; it also answers without a screen.\n"
    "usage: tanlog [/@] [/g] [KIND] [FILE | DIR/]     the full-screen viewer\n"
    "       tanlog --window [--screenshot PNG] [/@] [/g] [KIND] [FILE | DIR/]\n"
    "                                                the viewer in a window, with frames and\n"
    "                                                logo; each changed screen to PNG\n"
    "       tanlog --count [--threads] [KIND] FILE   the number of titles; --threads: then\n"
    "                                                a tab and the number of threads\n"
    "       tanlog --list [--raw] [KIND] FILE        one line per title:\n"
    "                                                INDEX<TAB>LINE<TAB>OFFSET<TAB>TITLE\n"
    "       tanlog --list --threads [--raw] [KIND] FILE\n"
    "                                                the same and the thread of each:\n"
    "                                                ...<TAB>TITLE<TAB>PARENT<TAB>DEPTH\n"
    "                                                (PARENT the index answered, -1 none)\n"
    "       tanlog --show N [--raw] [KIND] FILE      the display lines of message N\n"
    "       tanlog --export jsonl|mbox [KIND] FILE   every message: one JSON object a line,\n"
    "                                                or an mbox file for mail readers, with\n"
    "                                                the read marks the viewer keeps\n"
    "                                                (\"read\", Status: RO)\n"
    "       tanlog --list-members ARCHIVE            the logs an archive holds\n"
    "       tanlog --grep TEXT [--titles] [--raw] [--count] [KIND] FILE...\n"
    "                                                the lines of the messages that hold\n"
    "                                                TEXT: FILE<TAB>INDEX<TAB>LINE<TAB>TITLE\n"
    "                                                <TAB>LINE TEXT; --count: the number of\n"
    "                                                messages; --titles: titles alone\n"
    "       tanlog --help | --version\n"
    "KIND   /kzd /nif /abc /awa /ksi /oldnif /newnif (any case, \"-\" for \"/\" too):\n"
    "       the log's kind; without one it is decided from the file name.\n"
    "FILE   a log in Shift-JIS, UTF-8 (with or without BOM), EUC-JP or ISO-2022-JP,\n"
    "       told apart from its first megabyte; \"-\" reads standard input; a pipe, a\n"
    "       FIFO, a .gz file, a log not in Shift-JIS and a log in an archive are read\n"
    "       whole into $TMPDIR first (the open fails when it fills). A .gz log's kind is\n"
    "       decided from its name without .gz.\n"
    "       An archive (.lzh .lha .zip .tar .tar.gz .tgz .tar.xz .txz .tar.bz2 .tbz2 .7z)\n"
    "       with one log is that log; ARCHIVE:MEMBER names one of several (the kind\n"
    "       comes from the member's name), as --list-members prints it: %HH for a\n"
    "       byte that is a control character or no UTF-8 and for %, NAME#N for the\n"
    "       Nth member of a name several share.\n"
    "--encoding sjis|utf8|eucjp|jis|auto\n"
    "       read the log in that encoding instead of the guess (TNL_ENCODING in VQ.DEF\n"
    "       does the same); a log not read as Shift-JIS is named on standard error,\n"
    "       with the count of characters without a Shift-JIS form (shown as \xE3\x80\x93).\n"
    "--raw  write the Shift-JIS text as it stands, control bytes too (otherwise it is\n"
    "       converted to UTF-8 and control bytes become spaces).\n"
    "TEXT   UTF-8, looked for in Shift-JIS: ASCII letters in either case, full-width\n"
    "       and half-width letters, digits and katakana alike; never across a line end.\n"
    "Messages are counted from 0, as INDEX in --list. Exit status: 0 done, 1 error,\n"
    "2 bad command line; for --grep, as grep's: 0 a line matched, 1 none did, 2 an\n"
    "error.\n";

enum class Mode { NONE, COUNT, LIST, SHOW, EXPORT, MEMBERS };

struct BatchRequest {
  Mode mode = Mode::NONE;
  bool raw = false;
  bool help = false;
  bool version = false;
  int kind = 0;
  int old_nifty = 0;
  std::string show_arg;  // N of --show as given
  ExportFormat export_format = ExportFormat::JSONL;
  bool encoding_given = false;
  LogEncoding encoding = LogEncoding::AUTO;
  std::string file;
  int files = 0;
  bool grep = false;
  std::string grep_text;  // TEXT of --grep as given
  bool titles = false;
  bool threads = false;  // --list --threads, --count --threads
  std::vector<std::string> all_files;
};

int usage_error(const std::string& what) {
  std::fprintf(stderr, "tanlog: %s\nTry 'tanlog --help'.\n", what.c_str());
  return STATUS_USAGE;
}

int error_line(int code, std::string_view detail) {
  print_exit_error(code, detail);
  return STATUS_ERROR;
}

// The command line being read: the arguments, the one looked at, and what they ask for.
struct ArgCursor {
  int argc;
  char** argv;
  int i;  // index of the argument being read
};

constexpr const char* ONE_MODE =
    "--count, --list, --show, --export and --list-members go one at a time";

// One step per long option: reads what the option asks for into the request (taking
// its value from the next argument when it needs one); a non-empty result is the
// complaint. `inline_value` is what followed "=" in "--name=value", or null.
using OptionStep = std::string (*)(BatchRequest& r, ArgCursor& at, const char* inline_value);

std::string set_mode(BatchRequest& r, Mode m) {
  if (r.mode != Mode::NONE && r.mode != m) return ONE_MODE;
  r.mode = m;
  return std::string();
}

std::string take_count(BatchRequest& r, ArgCursor&, const char*) {
  return set_mode(r, Mode::COUNT);
}
std::string take_list(BatchRequest& r, ArgCursor&, const char*) { return set_mode(r, Mode::LIST); }
std::string take_members(BatchRequest& r, ArgCursor&, const char*) {
  return set_mode(r, Mode::MEMBERS);
}

std::string take_show(BatchRequest& r, ArgCursor& at, const char* inline_value) {
  if (std::string complaint = set_mode(r, Mode::SHOW); !complaint.empty()) return complaint;
  if (inline_value) {
    r.show_arg = inline_value;
    return std::string();
  }
  if (at.i + 1 >= at.argc) return "--show needs a message number";
  r.show_arg = at.argv[++at.i];
  return std::string();
}

std::string take_grep(BatchRequest& r, ArgCursor& at, const char* inline_value) {
  if (r.grep) return "--grep goes once";
  r.grep = true;
  if (inline_value) {
    r.grep_text = inline_value;
    return std::string();
  }
  if (at.i + 1 >= at.argc) return "--grep needs a text to look for";
  r.grep_text = at.argv[++at.i];
  return std::string();
}

std::string take_titles(BatchRequest& r, ArgCursor&, const char*) {
  r.titles = true;
  return std::string();
}

std::string take_threads(BatchRequest& r, ArgCursor&, const char*) {
  r.threads = true;
  return std::string();
}

std::string take_raw(BatchRequest& r, ArgCursor&, const char*) {
  r.raw = true;
  return std::string();
}
std::string take_help(BatchRequest& r, ArgCursor&, const char*) {
  r.help = true;
  return std::string();
}
std::string take_version(BatchRequest& r, ArgCursor&, const char*) {
  r.version = true;
  return std::string();
}

std::string take_export(BatchRequest& r, ArgCursor& at, const char* inline_value) {
  if (std::string complaint = set_mode(r, Mode::EXPORT); !complaint.empty()) return complaint;
  const char* value = inline_value;
  if (!value) {
    if (at.i + 1 >= at.argc) return "--export needs jsonl or mbox";
    value = at.argv[++at.i];
  }
  if (!parse_export_format(value, r.export_format))
    return "--export: '" + shown_name(value) + "' is neither jsonl nor mbox";
  return std::string();
}

std::string take_encoding(BatchRequest& r, ArgCursor& at, const char* inline_value) {
  const char* value = inline_value;
  if (!value) {
    if (at.i + 1 >= at.argc) return "--encoding needs sjis, utf8, eucjp, jis or auto";
    value = at.argv[++at.i];
  }
  if (!parse_log_encoding(value, r.encoding))
    return "--encoding: '" + shown_name(value) + "' is none of sjis, utf8, eucjp, jis, auto";
  r.encoding_given = true;
  return std::string();
}

struct LongOption {
  std::string_view name;  // with its "--"
  bool takes_value;       // "--name=value" is accepted, or the value is the next argument
  OptionStep step;
};

constexpr LongOption LONG_OPTIONS[] = {
    {.name = "--count", .takes_value = false, .step = take_count},
    {.name = "--list", .takes_value = false, .step = take_list},
    {.name = "--show", .takes_value = true, .step = take_show},
    {.name = "--grep", .takes_value = true, .step = take_grep},
    {.name = "--titles", .takes_value = false, .step = take_titles},
    {.name = "--threads", .takes_value = false, .step = take_threads},
    {.name = "--raw", .takes_value = false, .step = take_raw},
    {.name = "--encoding", .takes_value = true, .step = take_encoding},
    {.name = "--export", .takes_value = true, .step = take_export},
    {.name = "--list-members", .takes_value = false, .step = take_members},
    {.name = "--help", .takes_value = false, .step = take_help},
    {.name = "--version", .takes_value = false, .step = take_version},
};

bool is_long_option(std::string_view a) { return a.size() > 2 && a.substr(0, 2) == "--"; }

// A long option: found in the table by its name, or by "name=" for one that takes a value.
std::string read_long_option(BatchRequest& r, ArgCursor& at) {
  const std::string_view a = at.argv[at.i];
  for (const LongOption& o : LONG_OPTIONS) {
    if (a == o.name) return o.step(r, at, nullptr);
    if (o.takes_value && a.size() > o.name.size() && a.substr(0, o.name.size()) == o.name &&
        a[o.name.size()] == '=')
      return o.step(r, at, at.argv[at.i] + o.name.size() + 1);
  }
  return "unknown option '" + shown_name(a) + "'";
}

// A plain argument: a kind option word (in order, the last one winning; /@ and /g mean
// nothing here), or the log file. After "--" every argument is a file.
void read_plain_argument(BatchRequest& r, std::string_view a, bool plain_only) {
  const OptionWord w = plain_only ? OptionWord::NONE : option_word(a);
  if (w != OptionWord::NONE) {
    apply_kind_option(w, r.kind, r.old_nifty);
    return;
  }
  r.file = std::string(a);
  r.all_files.push_back(r.file);
  ++r.files;
}

// What is missing or too much once every argument is read.
std::string check_request(const BatchRequest& r) {
  if (r.help || r.version) return std::string();
  if (r.grep) {
    if (r.mode != Mode::NONE && r.mode != Mode::COUNT) return "--grep goes with --count alone";
    if (r.threads) return "--threads goes with --list or --count";
    if (r.files == 0) return "no log file named";
    return std::string();
  }
  if (r.titles) return "--titles goes with --grep";
  if (r.threads && r.mode != Mode::LIST && r.mode != Mode::COUNT)
    return "--threads goes with --list or --count";
  if (r.mode == Mode::NONE)
    return "--raw and --encoding go with --count, --list, --show, --export or --grep";
  if (r.files == 0) return "no log file named";
  if (r.files > 1) return "one log file at a time";
  return std::string();
}

// Reads the command line; a non-empty result is the complaint about it.
std::string parse(int argc, char** argv, BatchRequest& r) {
  bool plain_only = false;
  for (ArgCursor at{.argc = argc, .argv = argv, .i = 1}; at.i < argc; ++at.i) {
    const std::string_view a = argv[at.i];
    if (!plain_only && a == "--") {
      plain_only = true;
    } else if (!plain_only && is_long_option(a)) {
      if (std::string complaint = read_long_option(r, at); !complaint.empty()) return complaint;
    } else {
      read_plain_argument(r, a, plain_only);
    }
  }
  return check_request(r);
}

// A message number: decimal digits only, within 32 bits.
bool parse_index(const std::string& s, uint64_t& n) {
  if (s.empty() || s.size() > 10) return false;
  n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  return n <= UINT32_MAX;
}

// The head of a --list row: the title's index and line number (on any thread).
size_t list_row_head(const void*, uint64_t index, uint64_t line_number, char* out) {
  static_assert(ListWriter::HEAD_MAX <= ROW_HEAD_MAX);
  return static_cast<size_t>(ListWriter::make_head(out, index, line_number) - out);
}

// What the hooks of --list share: the writer, and the rules of the log, which the
// reading threads are handed here.
struct ListScan {
  ListWriter* rows;
  LogRules rules;
};

// The rest of a --list row, made where the scan finds the title (on any thread).
size_t list_row_tail(const void* context, const FoundTitle& found, char* out) {
  const ListScan& scan = *static_cast<const ListScan*>(context);
  static_assert(ListWriter::TAIL_MAX <= TITLE_ROW_MAX);
  // A title text stops before its first byte below 20h, but for the fixed KZ field.
  const bool kz = scan.rules.kind == LOG_KZ;
  const char* end = scan.rows->make_tail(out, found.offset, kz, [&](char* text, size_t room) {
    size_t n = extract_title_text(scan.rules, found.text, found.length, text, false);
    if (kz) {
      // A KZ title is a fixed field of 78 bytes, whatever they hold (bytes it does not
      // fill count as zero bytes).
      std::memset(text + n, 0, 78 - n);
      n = 78;
    }
    (void)room;  // every title text fits: at most 255 bytes and a zero
    return n;
  });
  return static_cast<size_t>(end - out);
}

// The rows, in file order, go to the writer while the scan goes on, so the list needs one
// pass over the log.
void take_list_rows(void* context, std::string& rows, uint64_t) {
  static_cast<ListScan*>(context)->rows->add(rows);
}

// The scan of a list stops once the output has failed.
bool output_failed(void* context) { return static_cast<ListScan*>(context)->rows->failed(); }

void show_message(BatchOutput& out, uint32_t i) {
  load_body(open_log_rules(), i);
  for (int k = 0; k <= g_bodyLast; ++k)
    out.line(std::string_view(g_bodyLines[k], strnlen(g_bodyLines[k], BODY_LINE_WIDTH + 1)));
}

int output_error() {
  std::fprintf(stderr, "tanlog: cannot write the output: %s\n", std::strerror(errno));
  return STATUS_ERROR;
}

// The status after text written to standard output through stdio: a write that failed
// on the way (the text is longer than stdio's buffer) leaves the stream's error flag set
// with nothing left to flush, so the flag is looked at too.
int finish_standard_output() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  return output_error();
}

// The error line and status of a scan that did not end well, or 0.
int scan_failure(int result) {
  switch (result) {
    case TITLE_SCAN_DONE: return 0;
    case TITLE_SCAN_NO_OFFSETS: return error_line(EXIT_ERROR_NO_MEMORY, EXIT_DETAIL_OFFSET_TABLE);
    case TITLE_SCAN_NO_LINES: return error_line(EXIT_ERROR_NO_MEMORY, EXIT_DETAIL_LINE_TABLE);
    case TITLE_SCAN_NO_THREADS: return error_line(EXIT_ERROR_NO_MEMORY, EXIT_DETAIL_THREAD_TABLE);
    default: return error_line(EXIT_ERROR_NO_TITLES, g_fileName);
  }
}

// The tail of a --list --threads row: that of --list without its LF, which the thread's
// fields follow (on any thread).
size_t list_thread_row_tail(const void* context, const FoundTitle& found, char* out) {
  return list_row_tail(context, found, out) - 1;
}

// The end of a --list --threads row: the parent's index (-1 for none) and the depth.
size_t list_row_end(const void*, uint32_t parent, uint32_t depth, char* out) {
  static_assert(2 * 24 + 3 <= ROW_END_MAX);
  char* o = out;
  *o++ = '\t';
  if (parent == NO_PARENT) {
    *o++ = '-';
    *o++ = '1';
  } else {
    o = write_decimal(o, parent);
  }
  *o++ = '\t';
  o = write_decimal(o, depth);
  *o++ = '\n';
  return static_cast<size_t>(o - out);
}

// --list: the rows are written during the scan, with the threads' fields when asked
// (the scan builds the threads as it goes). A scan abandoned because the output failed
// reports the output's error.
int list_titles(bool raw, bool threads) {
  ListWriter rows(STDOUT_FILENO, raw);
  TitleScanHooks hooks;
  hooks.row_head = list_row_head;
  hooks.row_tail = threads ? list_thread_row_tail : list_row_tail;
  hooks.row_end = threads ? list_row_end : nullptr;
  hooks.threads = threads;
  hooks.take_rows = take_list_rows;
  hooks.abandon = output_failed;
  hooks.abandon_stride = 65536;
  ListScan scan{.rows = &rows, .rules = open_log_rules()};
  hooks.context = &scan;
  const int result = scan_title_index(scan.rules, hooks);
  const bool written = rows.finish();
  if (result == TITLE_SCAN_ABANDONED || (result == TITLE_SCAN_DONE && !written))
    return output_error();
  return scan_failure(result);
}

// --list-members: the logs an archive holds, one reference a line (text/member_name.h):
// ARCHIVE:REFERENCE opens that member, and a name cannot drive the terminal.
int list_members(const std::string& archive) {
  std::vector<ArchiveMember> members;
  if (list_archive_members(archive, members) != InputOpen::OPENED)
    return error_line(
        access(archive.c_str(), F_OK) == 0 ? EXIT_ERROR_CANNOT_OPEN : EXIT_ERROR_NO_FILE, archive);
  for (const ArchiveMember& m : members) std::printf("%s\n", member_reference(m).c_str());
  return finish_standard_output();
}

// --export: the index and the threads first, then the messages one after the other.
int export_log(ExportFormat format) {
  TitleScanHooks hooks;
  hooks.threads = true;
  if (const int e = scan_failure(scan_title_index(open_log_rules(), hooks))) return e;
  load_marks(nullptr);  // the "read" of each record, as the viewer keeps the marks
  switch (export_messages(format, STDOUT_FILENO, g_fileName)) {
    case ExportEnd::DONE: return 0;
    case ExportEnd::WRITE_FAILED: return output_error();
    case ExportEnd::NO_MEMORY: return error_line(EXIT_ERROR_NO_MEMORY, EXIT_DETAIL_THREAD_TABLE);
  }
  return 0;
}

}  // namespace

bool is_batch_invocation(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--") return false;
    // --encoding alone goes with the viewer too.
    if (a == "--encoding") {
      ++i;
      continue;
    }
    if (a.substr(0, 11) == "--encoding=") continue;
    if (is_long_option(a)) return true;
  }
  return false;
}

int run_batch(int argc, char** argv) {
  BatchRequest r;
  const std::string complaint = parse(argc, argv, r);
  if (r.help) {
    std::fputs(USAGE, stdout);
    std::fputs(viewer_help_text(), stdout);
    return finish_standard_output();
  }
  if (r.version) {
    std::printf("tanlog %s\n", TANLOG_VERSION);
    return finish_standard_output();
  }
  if (!complaint.empty()) return usage_error(complaint);
  if (r.mode == Mode::EXPORT) give_workers_heaps();
  // The definition file's TNL_ENCODING, as the viewer reads it; for --export also where
  // the read marks are kept.
  if (!r.encoding_given || r.mode == Mode::EXPORT) read_settings();
  if (!r.encoding_given) r.encoding = g_logEncoding;
  if (r.grep) {
    GrepRequest g;
    g.text = r.grep_text;
    g.titles_only = r.titles;
    g.raw = r.raw;
    g.count = r.mode == Mode::COUNT;
    g.kind = r.kind;
    g.old_nifty = r.old_nifty;
    g.files = r.all_files;
    g.encoding = r.encoding;
    return run_grep(g);
  }
  uint64_t wanted = 0;
  if (r.mode == Mode::SHOW && !parse_index(r.show_arg, wanted))
    return usage_error("--show: '" + shown_name(r.show_arg) + "' is not a message number");

  int failed_table = 0;
  if (!alloc_title_index(&failed_table))
    return error_line(EXIT_ERROR_NO_MEMORY,
                      failed_table == 2 ? EXIT_DETAIL_LINE_TABLE : EXIT_DETAIL_OFFSET_TABLE);

  if (r.mode == Mode::MEMBERS) return list_members(r.file);
  LogOpenNote note;
  const LogOpen opened =
      open_the_log(r.file,
                   LogOpenRequest{.option = LogRules{.kind = r.kind, .old_nifty = r.old_nifty},
                                  .input = InputOptions{.encoding = r.encoding}},
                   &note);
  if (opened == LogOpen::CHOOSE_MEMBER) {
    report_member_needed(g_fileName, note.input.members.size());
    return STATUS_ERROR;
  }
  // The log was read, whatever its kind: what it was read as is said.
  if (opened == LogOpen::OPENED || opened == LogOpen::UNKNOWN_KIND)
    report_encoding_read(g_fileName, note.input);
  if (opened != LogOpen::OPENED)
    return error_line(open_exit_error(opened),
                      opened == LogOpen::UNKNOWN_KIND ? g_fileName : note.detail);

  if (r.mode == Mode::LIST) return list_titles(r.raw, r.threads);
  if (r.mode == Mode::EXPORT) return export_log(r.export_format);
  // Message N ends where title N + 1 begins: no title after that one is needed.
  TitleScanHooks hooks;
  if (r.mode == Mode::SHOW) hooks.stop_after = wanted + 2;
  hooks.threads = r.threads;
  if (const int e = scan_failure(scan_title_index(open_log_rules(), hooks))) return e;
  if (r.threads && !have_message_threads(open_log_rules()))
    return error_line(EXIT_ERROR_NO_MEMORY, EXIT_DETAIL_THREAD_TABLE);

  BatchOutput out(STDOUT_FILENO, r.raw);
  int status = 0;
  switch (r.mode) {
    case Mode::COUNT: {
      char* o = write_decimal(out.begin_row(), g_titleCount);
      if (r.threads) {
        *o++ = '\t';
        o = write_decimal(o, static_cast<uint64_t>(std::count(g_titleParents.begin(),
                                                              g_titleParents.end(), NO_PARENT)));
      }
      *o++ = '\n';
      out.end_row(o);
      break;
    }
    case Mode::SHOW:
      if (wanted >= g_titleCount) {
        std::fprintf(stderr, "tanlog: --show: no message %llu; the log has %u (0-%u)\n",
                     static_cast<unsigned long long>(wanted), g_titleCount, g_titleCount - 1);
        status = STATUS_ERROR;
      } else {
        show_message(out, static_cast<uint32_t>(wanted));
      }
      break;
    case Mode::LIST:
    case Mode::EXPORT:
    case Mode::MEMBERS:
    case Mode::NONE: break;
  }
  if (!out.finish()) return output_error();
  return status;
}
