// export_messages split into ranges of every size, on several workers, against the
// export made by the caller's thread alone; the binary against the same; and the ways an
// output can fail.
#include "shell/log_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "logindex/message_threads.h"
#include "logindex/title_index.h"
#include "logopen/log_state.h"
#include "tests/reference_scan.h"
#include "tests/test_support.h"
#include "text/sjis.h"

namespace {

// The caller's thread alone, the log one range.
const ExportSplit ALONE{
    .threads = 1, .ranges = RangeSplit{.range_bytes = UINT64_MAX, .range_messages = UINT32_MAX}};

// Splits that cut the log into ranges of one message and more, with chunks of a record
// and more, a chunk or several for each worker.
const ExportSplit SPLITS[] = {
    {.threads = 4,
     .ranges = {.range_bytes = 1, .range_messages = 1, .chunk_bytes = 1, .chunks_per_worker = 1}},
    {.threads = 2,
     .ranges = {.range_bytes = 1, .range_messages = 3, .chunk_bytes = 300, .chunks_per_worker = 1}},
    {.threads = 3,
     .ranges =
         {.range_bytes = 5000, .range_messages = 7, .chunk_bytes = 4096, .chunks_per_worker = 2}},
    {.threads = 6,
     .ranges = {.range_bytes = 100000,
                .range_messages = 1000,
                .chunk_bytes = 64 * 1024,
                .chunks_per_worker = 3}},
    {.threads = 5, .ranges = RangeSplit{}},
};

// Opens and indexes the log at path as `kind` (one without titles has an empty index,
// which the program refuses to export but export_messages takes).
void open_log(const std::string& path, int kind, int old_nifty, bool titles = true) {
  g_logFile.close();
  g_kind = kind;
  g_oldNifty = old_nifty;
  ASSERT_TRUE(g_logFile.open(path, StreamMode::Read));
  ASSERT_EQ(scan_title_index(open_log_rules(), TitleScanHooks{}),
            titles ? TITLE_SCAN_DONE : TITLE_SCAN_NO_TITLES);
  if (!titles) {
    ASSERT_EQ(g_titleCount, 0u);
  }
}

// The export of the open log by `split`, through the file at `out`.
std::string exported(ExportFormat format, const ExportSplit& split, const std::string& out) {
  const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(export_messages(format, fd, "the.log", split), ExportEnd::DONE);
  ::close(fd);
  return read_bytes(out);
}

void expect_every_split_as_alone(const ScratchDir& dir, const std::string& what) {
  for (const ExportFormat format : {ExportFormat::JSONL, ExportFormat::MBOX}) {
    const std::string alone = exported(format, ALONE, dir.file("alone"));
    ASSERT_FALSE(alone.empty() && g_titleCount > 0) << what;
    for (const ExportSplit& split : SPLITS) {
      SCOPED_TRACE(what + (format == ExportFormat::JSONL ? " jsonl" : " mbox") + ", threads " +
                   std::to_string(split.threads) + ", range " +
                   std::to_string(split.ranges.range_bytes) + " bytes");
      const std::string split_out = exported(format, split, dir.file("split"));
      ASSERT_EQ(split_out.size(), alone.size());
      EXPECT_TRUE(split_out == alone);
    }
  }
}

// A NIFTY room line dated `date` (yy/mm/dd, as it stands).
std::string room_line(const std::string& date) {
  std::string s = "- FSAMPLE    (01):" + utf8_to_sjis("会議室の名前");
  s.resize(59, ' ');
  return s + date + " ---------";
}

// A NIFTY title: number n answering `reference` (0: none), the sender's name and subject.
std::string nifty_title(unsigned n, unsigned reference, const std::string& subject) {
  char head[64];
  std::snprintf(head, sizeof head, "%05u/%05u ABC%05u  ", n, reference, n);
  return head + utf8_to_sjis("佐藤　花子      ") + subject;
}

// A NIFTY log of the awkward cases: messages before the first room line, room lines with
// dates good and bad, long stretches of messages without one (a range passes the date on
// to the next), a room line in the fourth 510-byte piece of a 3 MB line (where a read of
// the line finds it) and one off the pieces, empty bodies, broken Shift-JIS and control
// bytes, lines that read as envelope lines, a thread of 40 replies each to the one
// before (References of 32), and a 1Ah with titles after it.
std::string nifty_edge_log() {
  const std::string eol = "\r\n";
  std::string log = "header line" + eol;
  unsigned n = 1;
  const auto message = [&](unsigned reference, const std::string& body) {
    log += nifty_title(n, reference, utf8_to_sjis("件名") + std::to_string(n)) + eol + body;
    ++n;
  };
  for (int k = 0; k < 3; ++k) message(0, "before any room" + eol);
  log += room_line("96/05/12") + eol;
  message(0, "");
  message(0, "");
  message(1, "\x81" + eol + "\xFF\xFE\x80 \xEA\xBE \x01\x7F\t\"q\\" + eol + "From me" + eol +
                 ">>From you" + eol);
  log += room_line("96/02/30") + eol;  // no such day
  message(0, utf8_to_sjis("本文の行") + eol);
  log += room_line("99/13/01") + eol;
  message(2, "x" + eol);
  log += room_line("97/03/04") + eol;
  for (int k = 0; k < 60; ++k) message(k == 0 ? 0 : n - 1, "reply " + std::to_string(k) + eol);
  std::string huge(3 * 1024 * 1024, 'h');
  huge.replace(510 * 3, 80, room_line("98/07/08"));
  huge.replace(510 * 9 + 5, 80, room_line("88/08/08"));
  message(0, huge + eol + "after the huge line" + eol);
  for (unsigned k = 0; k < 200; ++k)
    message(k % 7 == 0 ? 0 : n - 2, std::string(k % 40, 'b') + eol);
  log += room_line("00/02/29") + eol;
  for (int k = 0; k < 50; ++k) message(n - 1, utf8_to_sjis("ｶﾀｶﾅ") + eol + eol);
  message(0, "the last one\x1A" + nifty_title(n + 1, 0, "after the end") + eol);
  message(0, "not indexed" + eol);
  return log;
}

// ABC-NET messages in one board list whose subjects answer earlier ones ("Re:"), so that
// threads run across many ranges.
std::string abcnet_reply_log() {
  std::string log = "\";r 21-\r\n";
  for (unsigned n = 1; n <= 400; ++n) {
    char head[64];
    std::snprintf(head, sizeof head, "%05u  96/05/10 22:15:%02u SUZUKI    ", n, n % 60);
    std::string subject = utf8_to_sjis("話題") + std::to_string(n % 9);
    for (unsigned r = 0; r < n % 4; ++r) subject = "Re: " + subject;
    log += head + subject + "\r\n" + std::string(n % 50, 'a') + "\r\n";
  }
  return log;
}

TEST(ExportSplit, GeneratedLogsOfEveryKindAsAlone) {
  ScratchDir dir;
  unsigned seed = 900;
  for (const KindOptions& k : every_kind_options()) {
    for (const bool end_marker : {false, true}) {
      const std::string path = dir.file("log");
      write_bytes(path, generate_log({.kind = k.kind,
                                      .old_nifty = k.old_nifty,
                                      .seed = seed++,
                                      .bytes = 150000,
                                      .lf_only = end_marker,
                                      .end_marker = end_marker}));
      open_log(path, k.kind, k.old_nifty);
      expect_every_split_as_alone(
          dir, "kind " + std::to_string(k.kind) + " seed " + std::to_string(seed - 1));
    }
  }
  g_logFile.close();
}

TEST(ExportSplit, SamplesAndAwkwardLogsAsAlone) {
  ScratchDir dir;
  write_bytes(dir.file("edge.log"), nifty_edge_log());
  write_bytes(dir.file("replies.log"), abcnet_reply_log());
  write_bytes(dir.file("empty.log"), "");
  write_bytes(dir.file("no_titles.log"), "just text\r\n");
  const struct {
    std::string path;
    int kind;
    int old_nifty;
  } logs[] = {
      {dir.file("edge.log"), LOG_NIFTY, 0},        {dir.file("replies.log"), LOG_ABCNET, 0},
      {dir.file("empty.log"), LOG_NIFTY, 0},       {dir.file("no_titles.log"), LOG_KZ, 0},
      {sample("sample.kzd"), LOG_KZ, 0},           {sample("nifty_new.log"), LOG_NIFTY, 0},
      {sample("oldnif/nifold.log"), LOG_NIFTY, 1}, {sample("abcnet.log"), LOG_ABCNET, 0},
      {sample("awatalk.log"), LOG_AWATALK, 0},     {sample("songs.ksi"), LOG_LYRIC, 0},
  };
  for (const auto& l : logs) {
    const bool titles =
        l.path.find("empty") == std::string::npos && l.path.find("no_titles") == std::string::npos;
    SCOPED_TRACE(l.path);
    open_log(l.path, l.kind, l.old_nifty, titles);
    expect_every_split_as_alone(dir, l.path);
  }
  g_logFile.close();
}

// The awkward log's dates and threads as they are meant to come out.
TEST(ExportSplit, RoomDatesAndReferencesOfTheAwkwardLog) {
  ScratchDir dir;
  write_bytes(dir.file("edge.log"), nifty_edge_log());
  open_log(dir.file("edge.log"), LOG_NIFTY, 0);
  const ExportSplit& split = SPLITS[0];
  const std::string jsonl = exported(ExportFormat::JSONL, split, dir.file("out"));
  std::vector<std::string> records;
  for (size_t from = 0, lf; (lf = jsonl.find('\n', from)) != std::string::npos; from = lf + 1)
    records.push_back(jsonl.substr(from, lf - from));
  ASSERT_EQ(records.size(), g_titleCount);
  const auto date_of = [&](size_t i) {
    const size_t at = records[i].find("\"date\":\"");
    return at == std::string::npos ? std::string() : records[i].substr(at + 8, 10);
  };
  EXPECT_EQ(date_of(0), "");
  EXPECT_EQ(date_of(3), "1996-05-12");
  EXPECT_EQ(date_of(6), "");  // 96/02/30
  EXPECT_EQ(date_of(8), "1997-03-04");
  EXPECT_EQ(date_of(68), "1997-03-04");
  EXPECT_EQ(date_of(69), "1998-07-08");  // the room line in the huge line's fourth piece
  EXPECT_EQ(date_of(268), "1998-07-08");
  EXPECT_EQ(date_of(269), "2000-02-29");
  EXPECT_EQ(records.back().find("after the end"), std::string::npos);
  const std::string mbox = exported(ExportFormat::MBOX, split, dir.file("out"));
  // The last reply of the thread: its first message and its 31 nearest ancestors.
  const size_t at = mbox.find("Message-ID: <67.68.the_log@tanlog.invalid>");
  ASSERT_NE(at, std::string::npos);
  const std::string head = mbox.substr(at, mbox.find("X-Log-Position", at) - at);
  EXPECT_NE(head.find("In-Reply-To: <66.67.the_log@tanlog.invalid>"), std::string::npos) << head;
  EXPECT_NE(head.find("References: <8.9.the_log@tanlog.invalid>\n <36.37.the_log"),
            std::string::npos)
      << head;
  g_logFile.close();
}

// The binary, with the workers of this machine on a log of many ranges, writes what the
// caller's thread alone writes.
TEST(ExportSplit, TheProgramAsAlone) {
  ScratchDir dir;
  const std::string path = dir.file("big.log");
  write_bytes(path, generate_log({.kind = LOG_NIFTY, .seed = 77, .bytes = 3 << 20}) + "\r\n" +
                        nifty_edge_log());
  open_log(path, LOG_NIFTY, 0);
  for (const char* format : {"jsonl", "mbox"}) {
    const RunResult r =
        run_program({TANLOG_BIN, "--export", format, "--encoding", "sjis", "/nif", path});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string alone = exported(format[0] == 'j' ? ExportFormat::JSONL : ExportFormat::MBOX,
                                       ALONE, dir.file("alone"));
    // The binary's Message-IDs are made of the file's name.
    std::string want = alone;
    for (size_t at = 0; (at = want.find(".the_log@", at)) != std::string::npos;)
      want.replace(at, 9, ".big_log@");
    ASSERT_EQ(r.out.size(), want.size()) << format;
    EXPECT_TRUE(r.out == want) << format;
  }
  g_logFile.close();
}

// A write that fails stops the export with its errno, split or not; what was written
// before it is the output's beginning.
TEST(ExportSplit, AFailingOutputStopsEveryWorker) {
  ScratchDir dir;
  const std::string path = dir.file("log");
  write_bytes(path, generate_log({.kind = LOG_NIFTY, .seed = 5, .bytes = 400000}));
  open_log(path, LOG_NIFTY, 0);
  const std::string whole = exported(ExportFormat::JSONL, ALONE, dir.file("whole"));
  std::vector<ExportSplit> splits(std::begin(SPLITS), std::end(SPLITS));
  splits.push_back(ALONE);
  for (const ExportSplit& split : splits) {
    SCOPED_TRACE("threads " + std::to_string(split.threads));
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    errno = 0;
    EXPECT_EQ(export_messages(ExportFormat::JSONL, full, "log", split), ExportEnd::WRITE_FAILED);
    EXPECT_EQ(errno, ENOSPC);
    ::close(full);
    // A file that may not grow past a limit fails in the middle of a chunk.
    const std::string out = dir.file("cut");
    constexpr long LIMIT = 300001;
    const int status = run_in_child(
        [&] {
          const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
          if (fd < 0) return 3;
          errno = 0;
          const ExportEnd end = export_messages(ExportFormat::JSONL, fd, "log", split);
          return end == ExportEnd::WRITE_FAILED && errno == EFBIG ? 0 : 4;
        },
        -1, LIMIT);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(read_bytes(out) == whole.substr(0, LIMIT));
  }
  g_logFile.close();
}

// The program's own report of a full output, and a pipe closed early ending it as
// SIGPIPE ends any program, with nothing left running.
TEST(ExportSplit, TheProgramOnAFullOutputAndAClosedPipe) {
  ScratchDir dir;
  const std::string path = dir.file("big.log");
  write_bytes(path, generate_log({.kind = LOG_NIFTY, .seed = 8, .bytes = 4 << 20}));
  for (const char* format : {"jsonl", "mbox"}) {
    const std::string command = "exec '" + std::string(TANLOG_BIN) + "' --export " + format +
                                " --encoding sjis /nif '" + path + "'";
    RunResult r = run_program({"/bin/sh", "-c", command + " >/dev/full"});
    EXPECT_EQ(r.status, 1) << format;
    EXPECT_EQ(r.err, "tanlog: cannot write the output: No space left on device\n") << format;
    r = run_program(
        {"/bin/bash", "-c", command + " | head -c 1000 | wc -c; echo \"${PIPESTATUS[0]}\""});
    EXPECT_EQ(r.out, "1000\n141\n") << format;
  }
}

}  // namespace
