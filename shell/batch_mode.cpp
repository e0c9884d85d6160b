#include "shell/batch_mode.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "console/sjis.h"
#include "logindex/message_access.h"
#include "logindex/title_index.h"
#include "logindex/title_rules.h"
#include "shell/exit_error.h"
#include "shell/help_text.h"
#include "shell/log_open.h"
#include "shell/options.h"
#include "logindex/log_state.h"

namespace {

constexpr int STATUS_ERROR = 1;
constexpr int STATUS_USAGE = 2;

constexpr const char* USAGE =
    "usage: tanlog [/@] [/g] [KIND] [FILE | DIR/]     the full-screen viewer\n"
    "       tanlog --window [--screenshot PNG] [/@] [/g] [KIND] [FILE | DIR/]\n"
    "                                                the viewer in a window, with frames and\n"
    "                                                logo; each changed screen to PNG\n"
    "       tanlog --count [KIND] FILE               the number of titles\n"
    "       tanlog --list [--raw] [KIND] FILE        one line per title:\n"
    "                                                INDEX<TAB>LINE<TAB>OFFSET<TAB>TITLE\n"
    "       tanlog --show N [--raw] [KIND] FILE      the display lines of message N\n"
    "       tanlog --help | --version\n"
    "KIND   /kzd /nif /abc /awa /ksi /oldnif /newnif (any case, \"-\" for \"/\" too):\n"
    "       the log's kind; without one it is decided from the file name.\n"
    "FILE   a log; \"-\" reads standard input; a pipe, a FIFO or a .gz file is read\n"
    "       whole first, and a .gz log's kind is decided from its name without .gz.\n"
    "--raw  write the Shift-JIS text as it stands, control bytes too (otherwise it is\n"
    "       converted to UTF-8 and control bytes become spaces).\n"
    "Messages are counted from 0, as INDEX in --list. Exit status: 0 done, 1 error,\n"
    "2 bad command line.\n";

enum class Mode { NONE, COUNT, LIST, SHOW };

struct BatchRequest {
  Mode mode = Mode::NONE;
  bool raw = false;
  bool help = false;
  bool version = false;
  int kind = 0;
  int old_nifty = 0;
  std::string show_arg;  // N of --show as given
  std::string file;
  int files = 0;
};

int usage_error(const std::string& what) {
  std::fprintf(stderr, "tanlog: %s\nTry 'tanlog --help'.\n", what.c_str());
  return STATUS_USAGE;
}

int error_line(int code, std::string_view detail) {
  std::fprintf(stderr, "%s\n", exit_error_line(code, detail).c_str());
  return STATUS_ERROR;
}

// The command line being read: the arguments, the one looked at, and what they ask for.
struct ArgCursor {
  int argc;
  char** argv;
  int i;  // index of the argument being read
};

constexpr const char* ONE_MODE = "--count, --list and --show go one at a time";

// One step per long option: reads what the option asks for into the request (taking
// its value from the next argument when it needs one); a non-empty result is the
// complaint. `inline_value` is what followed "=" in "--name=value", or null.
using OptionStep = std::string (*)(BatchRequest& r, ArgCursor& at, const char* inline_value);

std::string set_mode(BatchRequest& r, Mode m) {
  if (r.mode != Mode::NONE && r.mode != m) return ONE_MODE;
  r.mode = m;
  return std::string();
}

std::string take_count(BatchRequest& r, ArgCursor&, const char*) { return set_mode(r, Mode::COUNT); }
std::string take_list(BatchRequest& r, ArgCursor&, const char*) { return set_mode(r, Mode::LIST); }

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

struct LongOption {
  std::string_view name;  // with its "--"
  bool takes_value;       // "--name=value" is accepted, or the value is the next argument
  OptionStep step;
};

constexpr LongOption LONG_OPTIONS[] = {
    {.name = "--count", .takes_value = false, .step = take_count},
    {.name = "--list", .takes_value = false, .step = take_list},
    {.name = "--show", .takes_value = true, .step = take_show},
    {.name = "--raw", .takes_value = false, .step = take_raw},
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
  return "unknown option '" + std::string(a) + "'";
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
  ++r.files;
}

// What is missing or too much once every argument is read.
std::string check_request(const BatchRequest& r) {
  if (r.help || r.version) return std::string();
  if (r.mode == Mode::NONE) return "--raw goes with --list or --show";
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

// Standard output collected in large pieces; text converted to UTF-8 unless raw.
class Output {
 public:
  explicit Output(bool raw) : raw_(raw), buf_(new char[CHUNK + ROOM]) {}
  bool raw() const { return raw_; }
  void plain(std::string_view s) {
    if (!reserve(s.size())) return write_direct(s);
    std::memcpy(buf_.get() + used_, s.data(), s.size());
    used_ += s.size();
  }
  void text(std::string_view sjis) {
    if (raw_) return plain(sjis);
    if (!reserve(UTF8_ROOM(sjis.size()))) return write_direct(sjis_to_utf8(sjis));
    used_ = static_cast<size_t>(write_sjis_as_utf8(buf_.get() + used_, sjis) - buf_.get());
  }
  // Decimal digits, written from the last one back, two at a time.
  void number(uint64_t n) {
    static constexpr char PAIRS[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char digits[20];
    char* p = digits + sizeof digits;
    while (n >= 100) {
      p -= 2;
      std::memcpy(p, PAIRS + 2 * (n % 100), 2);
      n /= 100;
    }
    if (n >= 10) {
      p -= 2;
      std::memcpy(p, PAIRS + 2 * n, 2);
    } else {
      *--p = static_cast<char>('0' + n);
    }
    plain(std::string_view(p, static_cast<size_t>(digits + sizeof digits - p)));
  }
  void end_line() {
    plain("\n");
    if (used_ >= CHUNK) write_out();
  }
  // False when standard output could not take everything.
  bool finish() {
    write_out();
    return std::fflush(stdout) == 0 && !failed_;
  }

 private:
  static constexpr size_t CHUNK = 256 * 1024;
  // Room beyond CHUNK for what one line adds: the pieces of a line are titles and
  // display lines, far smaller.
  static constexpr size_t ROOM = 64 * 1024;
  // Makes room for n bytes; false for a piece too large for the buffer at all.
  bool reserve(size_t n) {
    if (used_ + n > CHUNK + ROOM) write_out();
    return n <= CHUNK + ROOM;
  }
  void write_direct(std::string_view s) {
    write_out();
    if (std::fwrite(s.data(), 1, s.size(), stdout) != s.size()) failed_ = true;
  }
  void write_out() {
    if (used_ > 0 && std::fwrite(buf_.get(), 1, used_, stdout) != used_) failed_ = true;
    used_ = 0;
  }
  bool raw_;
  bool failed_ = false;
  std::unique_ptr<char[]> buf_;
  size_t used_ = 0;
};

// Bytes below 20h, and DEL unless `keep_del`, become spaces: text from a log then cannot
// drive the terminal, and a title stays one field of its line. A Shift-JIS trail byte is
// never such a byte, so no character is split.
void blank_control_bytes(char* text, size_t length, bool keep_del) {
  for (size_t k = 0; k < length; ++k) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    if (c < 0x20 || (c == 0x7F && !keep_del)) text[k] = ' ';
  }
}

// One row of --list for title i, whose line lies in g_lineBuf: written while the scan
// goes on, so the list needs one pass over the log.
void list_row(void* context, uint32_t count) {
  Output& out = *static_cast<Output*>(context);
  const uint32_t i = count - 1;
  char title[256];
  size_t len;
  if (g_kind == LOG_KZ) {
    // A KZ title is a fixed field of 78 bytes, whatever they hold (bytes it does not fill
    // count as zero bytes).
    std::memset(title, 0, sizeof title);
    extract_title_text(g_lineBuf, sizeof g_lineBuf, title, false);
    len = 78;
  } else {
    // The other title texts end before their first byte below 20h.
    extract_title_text(g_lineBuf, sizeof g_lineBuf, title, false);
    len = strnlen(title, sizeof title);
  }
  // Control bytes always become spaces (the line's fields are separated by TABs); with
  // --raw a DEL stays.
  blank_control_bytes(title, len, out.raw());
  out.number(i);
  out.plain("\t");
  out.number(g_titleLineNumbers[i]);
  out.plain("\t");
  out.number(g_titleOffsets[i]);
  out.plain("\t");
  out.text(std::string_view(title, len));
  out.end_line();
}

// The display lines of message i; without --raw their control bytes become spaces, with
// it every byte stays as the log holds it.
void show_message(Output& out, uint32_t i, bool raw) {
  load_body(i);
  for (int k = 0; k <= g_bodyLast; ++k) {
    char* line = g_bodyLines[k];
    const size_t len = strnlen(line, BODY_LINE_WIDTH + 1);
    if (!raw) blank_control_bytes(line, len, false);
    out.text(std::string_view(line, len));
    out.end_line();
  }
}

}  // namespace

bool is_batch_invocation(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--") return false;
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
    return std::fflush(stdout) == 0 ? 0 : STATUS_ERROR;
  }
  if (r.version) {
    std::printf("tanlog %s\n", TANLOG_VERSION);
    return std::fflush(stdout) == 0 ? 0 : STATUS_ERROR;
  }
  if (!complaint.empty()) return usage_error(complaint);
  uint64_t wanted = 0;
  if (r.mode == Mode::SHOW && !parse_index(r.show_arg, wanted))
    return usage_error("--show: '" + r.show_arg + "' is not a message number");

  int failed_table = 0;
  if (!alloc_title_index(&failed_table))
    return error_line(EXIT_ERROR_NO_MEMORY,
                      failed_table == 2 ? EXIT_DETAIL_LINE_TABLE : EXIT_DETAIL_OFFSET_TABLE);

  g_fileName = r.file;
  if (const int e = open_log_file(g_fileName, g_logFile)) return error_line(e, g_fileName);
  g_kind = r.kind ? r.kind : decide_kind(log_kind_name(g_fileName), LOG_NONE);
  g_oldNifty = r.old_nifty;
  if (g_kind == LOG_NONE) return error_line(EXIT_ERROR_UNKNOWN_KIND, "");

  Output out(r.raw);
  TitleScanHooks hooks;
  if (r.mode == Mode::LIST) {
    hooks.title_found = list_row;
    hooks.context = &out;
    hooks.title_line_in_buffer = true;
  }
  // Message N ends where title N + 1 begins: no title after that one is needed.
  if (r.mode == Mode::SHOW) hooks.stop_after = wanted + 2;
  switch (scan_title_index(hooks)) {
    case TITLE_SCAN_DONE: break;
    case TITLE_SCAN_NO_OFFSETS: return error_line(EXIT_ERROR_NO_MEMORY, EXIT_DETAIL_OFFSET_TABLE);
    case TITLE_SCAN_NO_LINES: return error_line(EXIT_ERROR_NO_MEMORY, EXIT_DETAIL_LINE_TABLE);
    default: return error_line(EXIT_ERROR_NO_TITLES, "");
  }

  int status = 0;
  switch (r.mode) {
    case Mode::COUNT:
      out.number(g_titleCount);
      out.end_line();
      break;
    case Mode::LIST:
      break;
    case Mode::SHOW:
      if (wanted >= g_titleCount) {
        std::fprintf(stderr, "tanlog: --show: no message %llu; the log has %u (0-%u)\n",
                     static_cast<unsigned long long>(wanted), g_titleCount, g_titleCount - 1);
        status = STATUS_ERROR;
      } else {
        show_message(out, static_cast<uint32_t>(wanted), r.raw);
      }
      break;
    case Mode::NONE:
      break;
  }
  if (!out.finish()) {
    std::fprintf(stderr, "tanlog: cannot write the output: %s\n", std::strerror(errno));
    return STATUS_ERROR;
  }
  return status;
}
