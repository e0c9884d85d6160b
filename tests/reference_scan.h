// The title index and the batch output made the plain way, for comparing the fast paths
// against: one read_line per line into a buffer of its own, every title re-read from its
// offset, and text converted to UTF-8 by one iconv call per text. Plus generated logs of
// every kind with the awkward cases (lines across block ends, CR at a block end, 1Ah,
// lines around 510 bytes, a last line without LF).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ReferenceIndex {
  int kind = 0;  // as scanned
  int old_nifty = 0;
  bool read_failed = false;
  std::vector<uint64_t> offsets;
  std::vector<uint64_t> lines;
  std::vector<std::string> title_lines;  // as one read of the log stores them
};

// The title rule as first written, on one line as a read of the log stores it.
bool reference_title_rule(const std::string& line, int kind, int old_nifty);

// Scans the file at path by the rules of kind (and old_nifty) with read_line.
ReferenceIndex reference_scan(const std::string& path, int kind, int old_nifty);

// Shift-JIS to UTF-8 by iconv, a bad byte or pair as U+FFFD (a lead byte with a byte in
// its trail range costing both).
std::string reference_utf8(const std::string& sjis);

// What `tanlog --list [--raw]` writes for the index, and `--show n` for message n (through
// fetch-free code: the title text from the stored line, the body by load_body over the
// whole index), control bytes turned into spaces as the batch mode turns them. The log
// must be open in g_logFile with g_kind set for show.
std::string reference_list(const ReferenceIndex& index, int kind, bool raw);
std::string reference_show(const ReferenceIndex& index, uint32_t n, bool raw);

// Every kind of log as the batch modes are told it: the kind, the old NIFTY header layout,
// and the kind options that name it.
struct KindOptions {
  int kind = 0;
  int old_nifty = 0;
  std::vector<std::string> args;
};
const std::vector<KindOptions>& every_kind_options();

struct LogShape {
  int kind = 0;
  int old_nifty = 0;
  unsigned seed = 1;
  size_t bytes = 200000;    // about this size
  bool lf_only = false;     // LF line ends instead of CR LF
  bool end_marker = false;  // a 1Ah somewhere after the middle, and text after it
  bool last_without_lf = true;
};

// A log of the kind: titles, bodies, the kind's markers and near-miss lines, lines of
// 0 to 1200 bytes with many of 508 to 513, lone CRs and zero bytes.
std::string generate_log(const LogShape& shape);

// A title line of the kind (without its line end), number n.
std::string title_line_of(int kind, int old_nifty, unsigned n);

// A log made for following each title to the screens: `titles` messages of the kind, no
// two titles alike (each text holds its number), with short bodies (a whole message is
// shorter than one read of 511 bytes), or with bodies padded so that every title after
// the first begins `shift` bytes (-3 to 3) from a multiple of `align` (a page or the read
// buffer: 4096, 65536). A final 1Ah, LF line ends and an unterminated last line as asked.
struct TitleLogShape {
  int kind = 0;
  int old_nifty = 0;
  unsigned titles = 45;
  size_t align = 0;  // 0: short bodies
  int shift = 0;
  bool final_end_marker = false;
  bool lf_only = false;
  bool last_without_lf = false;
  unsigned seed = 1;
};
std::string generate_title_log(const TitleLogShape& shape);

// The title text of title i of the index (extract_title_text by the index's kind on the
// line the plain scan read), cut to `width` bytes when width is above 0; Shift-JIS as it stands, or
// UTF-8.
std::string reference_title(const ReferenceIndex& index, uint32_t i, bool short_form,
                            int width = 0);
std::string reference_title_utf8(const ReferenceIndex& index, uint32_t i, bool short_form,
                                 int width = 0);
