// tanlog --export: the JSON Lines parsed back by Python's json module and the mbox read
// back by its mailbox module, both against what --list and --show say of the same log.
#include <unistd.h>

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "logopen/log_state.h"
#include "tests/reference_scan.h"
#include "tests/test_support.h"
#include "text/sjis.h"

namespace {

// Named by full path: the fixture tests this very file for being executable before the script is
// run with it.
constexpr const char* PYTHON = "/usr/bin/python3";

RunResult tanlog(std::vector<std::string> args) {
  args.insert(args.begin(), TANLOG_BIN);
  return run_program(args);
}

// Reads DIR/export.jsonl, DIR/export.mbox, DIR/list (the --list --threads output) and
// DIR/show.N (--show N for every message), and prints "OK" when they agree: each record's
// place, title, parent and depth are the list's row, its body the shown lines, and each
// mbox message carries the record's subject, sender, date, threading and body. The
// parents are checked against the rule said plainly: for NIFTY the nearest earlier
// message with the reference number, for the other kinds but lyrics the nearest earlier
// one with the subject its reply prefixes taken off.
constexpr const char* CHECK = R"PY(
import email.header, email.utils, json, mailbox, os, re, sys
d = sys.argv[1]
def fail(*what):
    print(*what); sys.exit(1)
records = []
with open(os.path.join(d, 'export.jsonl'), 'rb') as f:
    for raw in f:
        if not raw.endswith(b'\n'): fail('record without LF', raw[:80])
        records.append(json.loads(raw.decode('utf-8')))
rows = open(os.path.join(d, 'list'), encoding='utf-8').read().split('\n')[:-1]
if len(rows) != len(records): fail('records', len(records), 'rows', len(rows))
kind = sys.argv[3]
prefix = re.compile('^(?:[ \u3000]*[RrＲｒ][EeＥｅ](?:[\\^＾][0-9０-９]+|[\\[［][0-9０-９]+[\\]］]|[(（][0-9０-９]+[)）])?[:：])+')
def base(subject):
    m = prefix.match(subject)
    return (m is not None, subject[m.end() if m else 0:].strip(' \u3000'))
for i, r in enumerate(records):
    want = None
    if kind == 'nifty':
        ref = r.get('reference', '')
        if ref.strip('0') and ref != r.get('number'):
            want = next((j for j in range(i - 1, -1, -1) if records[j].get('number') == ref), None)
    elif kind != 'lyric':
        had, b = base(r.get('subject', ''))
        if had and b:
            want = next((j for j in range(i - 1, -1, -1) if base(records[j].get('subject', ''))[1] == b), None)
    if r['parent'] != want: fail('parent of', i, r['parent'], want)
depths = []
for r, row in zip(records, rows):
    index, line, offset, title, parent, depth = row.split('\t')
    if int(parent) != (-1 if r['parent'] is None else r['parent']): fail('list parent of', index, row)
    depths.append(0 if r['parent'] is None else depths[r['parent']] + 1)
    if int(depth) != depths[-1]: fail('depth of', index, row)
    if [r['index'], r['line'], r['offset']] != [int(index), int(line), int(offset)]:
        fail('place of', r['index'], row)
    if r['title'] != title.rstrip(' ').replace('\0', ' ').rstrip(' '):
        fail('title of', r['index'], repr(r['title']), repr(title))
    shown = open(os.path.join(d, 'show.%d' % r['index']), encoding='utf-8').read()
    if ''.join(l + '\n' for l in r['body']) != shown:
        fail('body of', r['index'], repr(r['body'][:3]), repr(shown[:200]))
box = mailbox.mbox(os.path.join(d, 'export.mbox'), create=False)
messages = list(box)
if len(messages) != len(records): fail('messages', len(messages), 'records', len(records))
def text(h):
    return str(email.header.make_header(email.header.decode_header(h))) if h else ''
ids = set()
for m, r in zip(messages, records):
    want = r.get('subject') or r['title']
    if text(m['Subject']) != want: fail('subject of', r['index'], repr(text(m['Subject'])), repr(want))
    name, address = email.utils.parseaddr(m['From'])
    name = text(name)
    if name != r.get('name', ''): fail('sender of', r['index'], repr(name), repr(r.get('name')))
    if r.get('sender_id') and address != r['sender_id'] + '@tanlog.invalid':
        fail('address of', r['index'], address)
    if 'date' in r:
        when = email.utils.parsedate_to_datetime(m['Date'])
        if when.strftime('%Y-%m-%d') != r['date'] or when.strftime('%H:%M:%S') != r.get('time', '00:00:00'):
            fail('date of', r['index'], m['Date'], r['date'])
    elif m['Date'] is not None: fail('a date without one in the log', r['index'])
    number = r.get('number', '')
    own = '<%d.%s%s@tanlog.invalid>' % (r['index'], str(int(number)) + '.' if number.isdigit() else '', sys.argv[2])
    if m['Message-ID'] != own: fail('Message-ID of', r['index'], m['Message-ID'], own)
    if own in ids: fail('Message-ID twice', own)
    ids.add(own)
    chain = []
    p = r['parent']
    while p is not None:
        chain.insert(0, messages[p]['Message-ID'])
        p = records[p]['parent']
    if len(chain) > 32: chain = chain[:1] + chain[-31:]
    if chain:
        if m['In-Reply-To'] != chain[-1]: fail('reply of', r['index'], m['In-Reply-To'])
        if m['References'].split() != chain: fail('references of', r['index'], m['References'])
    elif m['In-Reply-To'] is not None or m['References'] is not None:
        fail('a reply without a parent', r['index'])
    if m.get_from().split(' ', 1)[1] == 'Thu Jan  1 00:00:00 1970' and 'date' in r:
        fail('envelope without the date', r['index'])
    if m.get_content_charset() != 'utf-8': fail('charset of', r['index'])
    # mboxrd: one ">" less on every line that reads as an envelope line behind them.
    body = re.sub(r'(?m)^>(>*From )', r'\1', m.get_payload(decode=True).decode('utf-8'))
    want = ''.join(l + '\n' for l in r['body'])
    if body not in (want, want + '\n'):
        fail('mbox body of', r['index'], repr(body[:200]), repr(want[:200]))
print('OK')
)PY";

// One log to export: where it is, the options that tell tanlog its kind, and the parent rule the
// script applies to it.
struct ExportCase {
  std::string path;
  std::vector<std::string> kind_args;
  const char* kind;  // "nifty", "lyric" or "subject": how parents are found
};

// Exports the log both ways, gathers --list --threads and a --show of each message in a scratch
// directory, and leaves the comparing to the script. stem is the log's name as it must appear in
// the Message-IDs, with dots as underscores.
void expect_export_as_list_and_show(const ExportCase& c, const std::string& stem) {
  SCOPED_TRACE(c.path);
  ScratchDir dir;
  // The kind options and the log's path follow the arguments of the single run, so all the runs
  // read the same log in the same way.
  const auto run = [&c](std::vector<std::string> args) {
    args.insert(args.end(), c.kind_args.begin(), c.kind_args.end());
    args.push_back(c.path);
    return tanlog(args);
  };
  RunResult jsonl = run({"--export", "jsonl"});
  ASSERT_EQ(jsonl.status, 0) << jsonl.err;
  // Written with '=' here and as two arguments above, so both forms of the option are used.
  RunResult mbox = run({"--export=mbox"});
  ASSERT_EQ(mbox.status, 0) << mbox.err;
  RunResult list = run({"--list", "--threads"});
  ASSERT_EQ(list.status, 0) << list.err;
  write_bytes(dir.file("export.jsonl"), jsonl.out);
  write_bytes(dir.file("export.mbox"), mbox.out);
  write_bytes(dir.file("list"), list.out);
  // The number of messages is taken from the listing, one LF per row. Should an export hold more
  // or fewer, the script reports the two counts.
  size_t rows = 0;
  for (char ch : list.out) rows += ch == '\n';
  // One run for each message, which makes this the slow part; the logs generated for it are kept
  // small.
  for (size_t n = 0; n < rows; ++n)
    write_bytes(dir.file("show." + std::to_string(n)), run({"--show", std::to_string(n)}).out);
  // The script takes directory, stem and kind as argv 1 to 3. It stops at the first disagreement
  // and prints it in place of OK, so the failure shows what differed. The stem goes into the
  // expected Message-ID behind the index and the number without leading zeros: message 1, numbered
  // 00002, of forum.log begins 1.2.forum_log. References must hold the chain of parents from the
  // root down, and beyond 32 of them the first and the last 31.
  RunResult check = run_program({PYTHON, "-c", CHECK, dir.path(), stem, c.kind});
  EXPECT_EQ(check.out, "OK\n") << check.err;
}

class Export : public testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so a machine without Python reports
    // these tests as skipped, not failed.
    if (access(PYTHON, X_OK) != 0) GTEST_SKIP() << "python3 is not installed";
  }
};

TEST_F(Export, SamplesOfEveryKind) {
  // Old-layout NIFTY needs /oldnif; the other samples are given no kind option.
  const ExportCase cases[] = {
      {sample("sample.kzd"), {}, "subject"},
      {sample("nifty_new.log"), {}, "nifty"},
      {sample("oldnif/nifold.log"), {"/oldnif"}, "nifty"},
      {sample("abcnet.log"), {}, "subject"},
      {sample("awatalk.log"), {}, "subject"},
      {sample("songs.ksi"), {}, "lyric"},
  };
  for (const ExportCase& c : cases) {
    // The file name without its directories and with '_' for each dot: oldnif/nifold.log becomes
    // nifold_log.
    std::string stem = c.path.substr(c.path.rfind('/') + 1);
    for (char& ch : stem)
      if (ch == '.') ch = '_';
    expect_export_as_list_and_show(c, stem);
  }
}

// A KZ message carries the date and time its header begins with; one whose header holds
// none is dated as before.
TEST(ExportDates, KzHeadersGiveTheDate) {
  // VQDEF names a file that does not exist, so no definition file has a say in the result. No
  // Python is needed, hence a plain TEST outside the fixture.
  const RunResult mbox = run_program({TANLOG_BIN, "--export", "mbox", sample("sample.kzd")},
                                     {"TNL_HIST=", "VQDEF=/nonexistent"});
  ASSERT_EQ(mbox.status, 0) << mbox.err;
  // The envelope line and the Date header carry the same clock time, 21:34, the header with the
  // Japanese offset added.
  EXPECT_NE(mbox.out.find("From unknown@tanlog.invalid Sun May 12 21:34:00 1996\n"),
            std::string::npos);
  EXPECT_NE(mbox.out.find("Date: Sun, 12 May 1996 21:34:00 +0900\n"), std::string::npos);
  // An envelope without a date would end in 1970, so this demands a date for every message of the
  // sample.
  EXPECT_EQ(mbox.out.find(" 1970\n"), std::string::npos);
}

TEST_F(Export, GeneratedLogsOfEveryKind) {
  ScratchDir dir;
  // Each kind gets the next seed, so the logs differ between kinds but are the same on every run.
  unsigned seed = 700;
  for (const KindOptions& k : every_kind_options()) {
    const LogShape shape{.kind = k.kind,
                         .old_nifty = k.old_nifty,
                         .seed = seed++,
                         .bytes = 40000,
                         .end_marker = true};
    const std::string path = dir.file("generated");
    write_bytes(path, generate_log(shape));
    // Turns the log's kind into the script's parent rule: reference numbers for NIFTY, none for
    // lyrics, the subject for the rest.
    expect_export_as_list_and_show({path, k.args,
                                    k.kind == LOG_NIFTY   ? "nifty"
                                    : k.kind == LOG_LYRIC ? "lyric"
                                                          : "subject"},
                                   "generated");
  }
}

TEST_F(Export, BodyLinesThatReadAsEnvelopeLinesAndOddTitles) {
  ScratchDir dir;
  const std::string log = dir.file("forum.log");
  std::string text;
  // The first body holds what an mbox must quote: "From here" has to become ">From here" and
  // ">From a" to become ">>From a", and the script takes one ">" off again. "From:" lacks the
  // space and is no envelope line. The sender with quotes and angle brackets must survive address
  // parsing. The long title has 30 characters, 90 bytes in UTF-8, which is more than one encoded
  // word of a mail header may hold. The last message has no body at all.
  for (const char* line : {
           "00001/00000 ABC01234  Taro \"T\" <x>  Plain ASCII subject",
           "From here on the body.",
           ">From a quoted line",
           "",
           "From ",
           "00002/00001 DEF05678  鈴木花子        "
           "とても長い件名がここに続きますとても長い件名がここに続きます",
           "From:",
           "00003/00000 GHI00001  佐藤        三通目",
       })
    text += utf8_to_sjis(line) + "\r\n";
  write_bytes(log, text);
  // No kind option is given, so the .log file must be taken for NIFTY without help.
  expect_export_as_list_and_show({log, {}, "nifty"}, "forum_log");
}

TEST_F(Export, ABadFormatIsABadCommandLine) {
  RunResult r = tanlog({"--export", "csv", "x.log"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("csv"), std::string::npos) << r.err;
  // Two modes on one command line are refused as well.
  r = tanlog({"--export", "jsonl", "--list", "x.log"});
  EXPECT_EQ(r.status, 2);
  // --threads is refused with an export, and with --count too once --grep is there.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--export=jsonl", "--threads", "x.log"},
                                             {"--grep", "x", "--count", "--threads", "x.log"}}) {
    r = tanlog(args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_NE(r.err.find("--threads goes with --list or --count"), std::string::npos) << r.err;
  }
}

// Expects the raw listing with --threads to be the plain one with a tab, the parent, a tab and the
// depth put before each LF.
TEST(ListThreads, RawRowsAreTheListsWithTheThreadAfter) {
  const std::string log = sample("oldnif/nifold.log");
  const RunResult plain = tanlog({"--list", "--raw", "/oldnif", log});
  const RunResult threads = tanlog({"--list", "--threads", "--raw", "/oldnif", log});
  ASSERT_EQ(threads.status, 0) << threads.err;
  std::string want;
  // Parent and depth of the four messages: 0 and 2 start threads, 1 answers 0 and 3 answers 2. A
  // parent of -1 means none.
  const char* tails[] = {"\t-1\t0\n", "\t0\t1\n", "\t-1\t0\n", "\t2\t1\n"};
  size_t row = 0;
  // A fifth row would get "?", which fails the comparison instead of reading past the end of
  // tails.
  for (size_t from = 0, lf; (lf = plain.out.find('\n', from)) != std::string::npos; from = lf + 1)
    want += plain.out.substr(from, lf - from) + (row < 4 ? tails[row++] : "?");
  EXPECT_EQ(threads.out, want);
}

}  // namespace

// --count --threads: the count, a tab, and the messages that answer none, for every kind
// and for a log large enough to be read in parts.
TEST(CountThreads, TheCountThenTheThreads) {
  ScratchDir dir;
  std::string big;
  // Every third message refers to the one before it, as 00003/00002, and the rest refer to 00000,
  // so two thirds of the messages answer none. At 442 bytes each, 9 MB takes about 21000 messages,
  // so the numbers stay within five digits and do not repeat.
  for (unsigned n = 1; big.size() < 9 * 1024 * 1024; ++n) {
    char head[64];
    std::snprintf(head, sizeof head, "%05u/%05u ABC%05u  ", n % 100000,
                  n % 3 == 0 ? (n - 1) % 100000 : 0, n % 100000);
    big += head + utf8_to_sjis("山田　太郎  件名") + "\r\n" + std::string(400, 'b') + "\r\n";
  }
  write_bytes(dir.file("big.log"), big);
  const struct {
    std::string file;
    std::vector<std::string> kind;
  } cases[] = {
      {sample("oldnif/nifold.log"), {"/oldnif"}},
      {sample("nifty_new.log"), {}},
      {sample("abcnet.log"), {}},
      {sample("awatalk.log"), {}},
      {sample("sample.kzd"), {}},
      {sample("songs.ksi"), {}},
      {dir.file("big.log"), {}},
  };
  for (const auto& c : cases) {
    // The listing supplies the expected figures, so --count --threads is checked against --list
    // --threads on the same log and not against numbers written here.
    std::vector<std::string> args = {"--list", "--threads", "--raw"};
    args.insert(args.end(), c.kind.begin(), c.kind.end());
    args.push_back(c.file);
    const RunResult list = tanlog(args);
    ASSERT_EQ(list.status, 0) << list.err;
    size_t rows = 0, roots = 0;
    for (size_t from = 0, lf; (lf = list.out.find('\n', from)) != std::string::npos;
         from = lf + 1) {
      ++rows;
      // A message that answers none is a row ending in parent -1 and depth 0.
      roots += list.out.substr(from, lf - from).find("\t-1\t0") != std::string::npos;
    }
    args = {"--count", "--threads"};
    args.insert(args.end(), c.kind.begin(), c.kind.end());
    args.push_back(c.file);
    const RunResult count = tanlog(args);
    ASSERT_EQ(count.status, 0) << count.err;
    // For the old NIFTY sample, with four messages of which two start threads, this is "4", a tab
    // and "2".
    EXPECT_EQ(count.out, std::to_string(rows) + "\t" + std::to_string(roots) + "\n") << c.file;
    // Every kind's log holds replies, but lyric files, which have no threads.
    EXPECT_EQ(roots == rows, c.file == sample("songs.ksi")) << c.file;
  }
}
