#include "shell/batch_mode.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "logindex/title_index.h"
#include "logopen/log_state.h"
#include "tests/reference_scan.h"
#include "tests/test_support.h"
#include "text/sjis.h"
#include "text/text_stream.h"

namespace {

RunResult tanlog(std::vector<std::string> args) {
  args.insert(args.begin(), TANLOG_BIN);
  return run_program(args);
}

std::string sj(const char* utf8) { return utf8_to_sjis(utf8); }

// A NIFTY forum log (new layout) with CR LF ends, and where its titles lie.
struct NiftyLog {
  std::string bytes;
  std::vector<size_t> offsets;
  std::vector<int> lines;
  int line_count = 0;

  void add(const std::string& line_utf8, bool title = false) {
    if (title) {
      offsets.push_back(bytes.size());
      lines.push_back(line_count + 1);
    }
    bytes += sj(line_utf8.c_str()) + "\r\n";
    ++line_count;
  }
};

const char* const TITLE_1 = "00001/00000 ABC01234  山田太郎        テストの件名です";
const char* const TITLE_2 = "00002/00001 DEF05678  鈴木花子        Re: テストの件名です";
const char* const TITLE_3 = "00003/00000 GHI00001  佐藤        三通目";

NiftyLog nifty_log() {
  NiftyLog log;
  log.add("電子会議室へようこそ");
  log.add(TITLE_1, true);
  log.add("本文の一行目です。");
  log.add("\tタブで始まる行");
  log.add("");
  log.add(TITLE_2, true);
  log.add("二通目の本文");
  log.add(TITLE_3, true);
  log.add("最後の本文");
  return log;
}

class BatchMode : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = nifty_log();
    path_ = dir_.file("forum.log");
    write_bytes(path_, log_.bytes);
  }
  ScratchDir dir_;
  NiftyLog log_;
  std::string path_;
};

TEST_F(BatchMode, Count) {
  RunResult r = tanlog({"--count", path_});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "3\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(BatchMode, List) {
  RunResult r = tanlog({"--list", path_});
  ASSERT_EQ(r.status, 0) << r.err;
  const char* titles[] = {TITLE_1, TITLE_2, TITLE_3};
  std::string want;
  for (size_t i = 0; i < 3; ++i)
    want += std::to_string(i) + "\t" + std::to_string(log_.lines[i]) + "\t" +
            std::to_string(log_.offsets[i]) + "\t" + titles[i] + "\n";
  EXPECT_EQ(r.out, want);
}

TEST_F(BatchMode, ListRawKeepsShiftJis) {
  RunResult r = tanlog({"--list", "--raw", path_});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string first = "0\t2\t" + std::to_string(log_.offsets[0]) + "\t" + sj(TITLE_1) + "\n";
  EXPECT_EQ(r.out.substr(0, first.size()), first);
}

TEST_F(BatchMode, Show) {
  RunResult r = tanlog({"--show", "0", path_});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "本文の一行目です。\n        タブで始まる行\n\n");
  r = tanlog({"--show=2", path_});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "最後の本文\n");
  r = tanlog({"--raw", "--show", "1", path_});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, sj("二通目の本文") + "\n");
}

TEST_F(BatchMode, LfOnlyLogReadsTheSame) {
  std::string lf = log_.bytes;
  for (size_t p; (p = lf.find("\r\n")) != std::string::npos;) lf.erase(p, 1);
  write_bytes(path_, lf);
  RunResult r = tanlog({"--list", path_});
  ASSERT_EQ(r.status, 0);
  // Each line before the second title is one byte shorter: 4 lines precede it.
  EXPECT_NE(r.out.find("\n1\t6\t" + std::to_string(log_.offsets[1] - 5) + "\t"), std::string::npos)
      << r.out;
  r = tanlog({"--show", "0", path_});
  EXPECT_EQ(r.out, "本文の一行目です。\n        タブで始まる行\n\n");
}

TEST_F(BatchMode, MessageNumberOutsideTheIndex) {
  for (const char* n : {"3", "4294967295"}) {
    RunResult r = tanlog({"--show", n, path_});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("no message"), std::string::npos) << r.err;
  }
  for (const char* n : {"x", "-1", "", "1x", "99999999999"}) {
    SCOPED_TRACE(n);
    RunResult r = tanlog({"--show", n, path_});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("not a message number"), std::string::npos) << r.err;
  }
}

// Kind options in any order and either form; "/..." paths stay paths.
TEST_F(BatchMode, KindOptions) {
  ASSERT_EQ(mkdir(dir_.file("LOG").c_str(), 0755), 0);
  const std::string a = dir_.file("LOG/A.TXT");
  write_bytes(a, log_.bytes);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--count", "/NIF", a},
                                               {"--count", a, "/nif"},
                                               {"-nif", "--count", a},
                                               {"--count", "/abc", "-NEWNIF", a}}) {
    RunResult r = tanlog(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "3\n");
  }
  // The later kind option counts: as ABC-NET the log has no titles.
  RunResult r = tanlog({"--count", "/nif", "/abc", a});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "タイトルが見つからない:" + a + "\n");
}

TEST_F(BatchMode, OldNiftyLayout) {
  const std::string f = dir_.file("old.txt");
  write_bytes(f, sj("011/023  (ABC12345  山田    古い形式の題名\r\n本文\r\n"));
  RunResult r = tanlog({"--count", "-oldnif", f});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1\n");
  r = tanlog({"--count", "/newnif", f});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "タイトルが見つからない:" + f + "\n");
}

TEST_F(BatchMode, KzTitleIsTheFixedFieldWithControlsAsSpaces) {
  // Title line: 80 header bytes, "~", the 78-byte title field, filled to one 240-byte
  // record with its CR LF; the body starts in the next line.
  std::string field = sj("件名") + "\t" + "x";
  field.resize(78, ' ');
  std::string title = std::string(80, 'h') + "~" + field;
  title.resize(238, '.');
  const std::string bytes = title + "\r\n" + sj("本文です") + "\r\n";
  const std::string f = dir_.file("mail.kzd");
  write_bytes(f, bytes);
  RunResult r = tanlog({"--list", f});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string want_field = "件名 x";
  want_field.resize(want_field.size() + 78 - 6, ' ');
  EXPECT_EQ(r.out, "0\t1\t0\t" + want_field + "\n");
  r = tanlog({"--show", "0", f});
  EXPECT_EQ(r.out, "本文です\n");
}

// A name with escape sequences and a newline: the error line shows them as stand-ins, on
// one line, for every mode.
TEST_F(BatchMode, NamesInErrorLinesCannotDriveTheTerminal) {
  const std::string name = "a\x1b]0;TITLE\x07\x1b[2J\x1b[31m\nb\x7f.log";
  const std::string shown = "a^[]0;TITLE^G^[[2J^[[31m^Jb^?.log";
  const std::string loop = dir_.file(name);
  ASSERT_EQ(symlink(name.c_str(), loop.c_str()), 0);  // there, but cannot be opened
  for (const char* mode : {"--count", "--list"}) {
    SCOPED_TRACE(mode);
    RunResult r = tanlog({mode, loop});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "オープンできない:" + dir_.file(shown) + "\n");
    r = tanlog({mode, dir_.file("gone " + name)});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ファイル無し:" + dir_.file("gone " + shown) + "\n");
  }
}

TEST_F(BatchMode, FileErrors) {
  const std::string missing = dir_.file("none.log");
  RunResult r = tanlog({"--count", missing});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "ファイル無し:" + missing + "\n");

  const std::string directory = dir_.file("d.log");
  ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
  r = tanlog({"--list", directory});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "オープンできない:" + directory + "\n");

  // A loop of links exists as a name but cannot be opened, even by root.
  const std::string loop = dir_.file("loop.log");
  ASSERT_EQ(symlink("loop.log", loop.c_str()), 0);
  r = tanlog({"--count", loop});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "オープンできない:" + loop + "\n");

  const std::string memo = dir_.file("memo.txt");
  write_bytes(memo, log_.bytes);
  r = tanlog({"--count", memo});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ファイル種別未対応:" + memo + "\n");

  for (const std::string& text : {std::string(), std::string("no titles here\r\n")}) {
    const std::string empty = dir_.file("empty.log");
    write_bytes(empty, text);
    r = tanlog({"--count", empty});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "タイトルが見つからない:" + empty + "\n");
  }
}

// Runs a shell command line (bash, for "<(...)") with TANLOG set to the program.
RunResult shell(const std::string& command) {
  return run_program({"/bin/bash", "-c", command}, {std::string("TANLOG=") + TANLOG_BIN});
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// A log larger than a read buffer, so that a copy cut short would show.
NiftyLog big_nifty_log(int messages) {
  NiftyLog log;
  log.add("電子会議室へようこそ");
  for (int i = 0; i < messages; ++i) {
    char title[96];
    std::snprintf(title, sizeof title, "%05d/00000 ABC%05d  山田太郎        件名その%d", i + 1, i,
                  i);
    log.add(title, true);
    log.add("本文 " + std::to_string(i) + " " + std::string(60, 'x'));
  }
  return log;
}

// Every kind of file as the log: each either reads whole, or gets its error at once
// (bash's `timeout` ends a run that would hang).
TEST_F(BatchMode, EveryKindOfInput) {
  const NiftyLog big = big_nifty_log(2000);
  const std::string log = dir_.file("big.log");
  write_bytes(log, big.bytes);
  ASSERT_GT(big.bytes.size(), size_t{200000});
  ASSERT_EQ(std::system(("gzip -c " + quoted(log) + " >" + quoted(log + ".gz")).c_str()), 0);
  // Two gzip members one after the other are one file.
  const std::string half = big.bytes.substr(0, big.bytes.size() / 2);
  write_bytes(dir_.file("a"), half);
  write_bytes(dir_.file("b"), big.bytes.substr(half.size()));
  ASSERT_EQ(std::system(("cd " + quoted(dir_.path()) +
                         " && gzip -c a >two.LOG.GZ && gzip -c b >>two.LOG.GZ")
                            .c_str()),
            0);
  const std::string fifo = dir_.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string gz_fifo = dir_.file("fifo.log.gz");
  ASSERT_EQ(mkfifo(gz_fifo.c_str(), 0600), 0);
  const std::string dir = dir_.file("dir.log");
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  const std::string want_list = tanlog({"--list", log}).out;
  ASSERT_EQ(std::count(want_list.begin(), want_list.end(), '\n'), 2000);
  // The writer of the FIFO is waiting in its open when the program starts.
  const std::string wait_writer =
      "w=$!; for i in $(seq 2000); do [ \"$(cat /proc/$w/wchan 2>/dev/null)\" = "
      "wait_for_partner ] && break; sleep 0.01; done; ";
  const std::string t = "timeout 60 \"$TANLOG\" ";

  struct Case {
    const char* what;
    std::string command;  // runs the program with "ARGS" in place of its arguments
    int status;
    std::string err;
  } cases[] = {
      {"regular file", t + "ARGS " + quoted(log), 0, ""},
      {"pipe to -", "cat " + quoted(log) + " | " + t + "ARGS /nif -", 0, ""},
      {"file as -", t + "ARGS /nif - <" + quoted(log), 0, ""},
      {"<(...)", t + "ARGS /nif <(cat " + quoted(log) + ")", 0, ""},
      {"FIFO with a writer",
       "cat " + quoted(log) + " >" + quoted(fifo) + " & " + wait_writer + t + "ARGS /nif " +
           quoted(fifo) + "; s=$?; wait; exit $s",
       0, ""},
      {".gz, kind from the name without .gz", t + "ARGS " + quoted(log + ".gz"), 0, ""},
      {"two gzip members", t + "ARGS " + quoted(dir_.file("two.LOG.GZ")), 0, ""},
      {".gz FIFO",
       "cat " + quoted(log + ".gz") + " >" + quoted(gz_fifo) + " & " + wait_writer + t + "ARGS " +
           quoted(gz_fifo) + "; s=$?; wait; exit $s",
       0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string command = c.command;
    command.replace(command.find("ARGS"), 4, "--list");
    RunResult r = shell(command);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, want_list);
    // Bodies past the first pieces of the stream are there too.
    command = c.command;
    command.replace(command.find("ARGS"), 4, "--show 1999");
    r = shell(command);
    EXPECT_EQ(r.out, "本文 1999 " + std::string(60, 'x') + "\n");
  }

  struct Refused {
    const char* what;
    std::string command;
    std::string err;
  } refused[] = {
      {"FIFO without a writer: an empty log", t + "--count /nif " + quoted(fifo),
       "タイトルが見つからない:" + fifo + "\n"},
      {"device", t + "--count /nif /dev/zero", "オープンできない:/dev/zero\n"},
      {"terminal-like device", t + "--count /nif /dev/tty", "オープンできない:/dev/tty\n"},
      {"directory", t + "--count " + quoted(dir), "オープンできない:" + dir + "\n"},
      {"- from a device", t + "--count /nif - </dev/zero", "オープンできない:-\n"},
      {"not gzip data",
       "printf 'plain text' >" + quoted(dir_.file("bad.log.gz")) + "; " + t + "--count " +
           quoted(dir_.file("bad.log.gz")),
       "オープンできない:" + dir_.file("bad.log.gz") + "\n"},
      {"gzip cut short",
       "head -c 3000 " + quoted(log + ".gz") + " >" + quoted(dir_.file("cut.log.gz")) + "; " + t +
           "--count " + quoted(dir_.file("cut.log.gz")),
       "オープンできない:" + dir_.file("cut.log.gz") + "\n"},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.what);
    RunResult r = shell(c.command);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

// A log cannot drive the terminal: without --raw, control bytes become spaces in --show
// and --list; with --raw, --show writes every byte as the log holds it.
TEST_F(BatchMode, EscapeBytesWithAndWithoutRaw) {
  const std::string f = dir_.file("esc.log");
  // The title text ends at a byte below 20h; a DEL goes on.
  const std::string head = sj("00001/00000 ABC01234  山田太郎        ");
  const std::string subject = sj("件名") + "\x7f" + "abcdefghijk";
  const std::string body = "\x1b]0;owned\x07 \x1b[31mred\x7f\x80" + sj("本文");
  write_bytes(f, head + subject + "\r\n" + body + "\r\n");
  RunResult r = tanlog({"--show", "0", f});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            " ]0;owned   [31mred \xEF\xBF\xBD"
            "本文\n");
  r = tanlog({"--show", "0", "--raw", f});
  EXPECT_EQ(r.out, body + "\n");
  const std::string title_start = "0\t1\t0\t00001/00000 ABC01234  山田太郎        ";
  r = tanlog({"--list", f});
  EXPECT_EQ(r.out, title_start + "件名 abcdefghijk\n");
  // With --raw the DEL stays (bytes below 20h would still be spaces: the fields stay fields).
  r = tanlog({"--list", "--raw", f});
  EXPECT_EQ(r.out, sj(title_start.c_str()) + sj("件名") + "\x7f" + "abcdefghijk\n");
}

// A sparse log past 4 GiB, a title on either side: both are listed at their true
// offsets, and the far one's body is shown.
TEST_F(BatchMode, ASparseLogPastFourGib) {
  const std::string f = dir_.file("sparse.log");
  const uint64_t far = (uint64_t{1} << 32) + 10;
  write_bytes(f, sj(TITLE_1) + "\r\n" + sj("一通目") + "\r\n");
  FILE* out = std::fopen(f.c_str(), "r+b");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(fseeko(out, static_cast<off_t>(far - 2), SEEK_SET), 0);
  const std::string tail = "\r\n" + sj(TITLE_2) + "\r\n" + sj("遠くの本文") + "\r\n";
  ASSERT_EQ(std::fwrite(tail.data(), 1, tail.size(), out), tail.size());
  ASSERT_EQ(std::fclose(out), 0);
  RunResult r = tanlog({"--list", f});
  ASSERT_EQ(r.status, 0) << r.err;
  const size_t second = r.out.find('\n') + 1;
  EXPECT_EQ(r.out.substr(0, second), "0\t1\t0\t" + std::string(TITLE_1) + "\n");
  EXPECT_NE(r.out.find("\t" + std::to_string(far) + "\t" + TITLE_2 + "\n"), std::string::npos)
      << r.out;
  r = tanlog({"--show", "1", f});
  EXPECT_EQ(r.out, "遠くの本文\n");
}

// The first of the directories of PATH (and the usual system ones) holding `name`.
std::string find_program(const std::string& name) {
  std::string dirs = std::getenv("PATH") ? std::getenv("PATH") : "";
  dirs += ":/usr/bin:/bin:/usr/sbin:/sbin";
  for (size_t at = 0; at <= dirs.size();) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(at, end - at) + "/" + name;
    if (end > at && access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return std::string();
}

TEST_F(BatchMode, UnreadableFile) {
  ASSERT_EQ(chmod(path_.c_str(), 0), 0);
  std::vector<std::string> args = {"--count", path_};
  if (geteuid() == 0) {
    // Root reads a file of mode 000: run the program as an ordinary user, who can reach
    // the file through the scratch directory but not read it.
    const std::string setpriv = find_program("setpriv");
    if (setpriv.empty()) GTEST_SKIP() << "running as root without setpriv";
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    args.insert(args.begin(),
                {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", TANLOG_BIN});
  } else {
    args.insert(args.begin(), TANLOG_BIN);
  }
  RunResult r = run_program(args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "オープンできない:" + path_ + "\n");
}

TEST_F(BatchMode, AnOutputThatFailsIsAnError) {
  // A log of many titles, so the list fails while the scan goes on; every mode says so.
  std::string big;
  for (int i = 1; i <= 50000; ++i)
    big += title_line_of(LOG_NIFTY, 0, static_cast<unsigned>(i)) + "\r\nbody\r\n";
  write_bytes(path_, big);
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  // --help is longer than stdio's buffer: its first write fails before the last flush.
  const std::vector<std::vector<std::string>> cases = {
      {"--list", path_}, {"--count", path_}, {"--show", "0", path_}, {"--help"}, {"--version"}};
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args[0]);
    std::vector<std::string> command = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full",
                                        TANLOG_BIN};
    command.insert(command.end(), args.begin(), args.end());
    RunResult r = run_program(command);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tanlog: cannot write the output: No space left on device\n");
  }
}

TEST_F(BatchMode, BadCommandLines) {
  const std::vector<std::vector<std::string>> cases = {
      {"--count"},                   // no file
      {"--count", path_, path_},     // two files
      {"--count", "--list", path_},  // two modes
      {"--bogus", path_},            // unknown option
      {"--show"},                    // no number
      {"--raw", path_},              // no mode
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0]);
    RunResult r = tanlog(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("tanlog --help"), std::string::npos) << r.err;
  }
  // What the complaint quotes of the command line cannot drive the terminal.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } quoted[] = {
      {{"--x\x1b]0;T\x07", path_}, "tanlog: unknown option '--x^[]0;T^G'\n"},
      {{"--show", "1\n\x1b[2J", path_}, "tanlog: --show: '1^J^[[2J' is not a message number\n"},
  };
  for (const auto& c : quoted) {
    RunResult r = tanlog(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err + "Try 'tanlog --help'.\n");
  }
}

TEST_F(BatchMode, HelpAndVersion) {
  RunResult r = tanlog({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("--count"), std::string::npos);
  EXPECT_NE(r.out.find("--show N"), std::string::npos);
  r = tanlog({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("tanlog ", 0), 0u);
}

TEST(BatchInvocation, LongOptionsOnly) {
  const struct {
    std::vector<const char*> args;
    bool batch;
  } cases[] = {
      {{"tanlog"}, false},
      {{"tanlog", "a.log"}, false},
      {{"tanlog", "/nif", "-g", "a.log"}, false},
      {{"tanlog", "--count", "a.log"}, true},
      {{"tanlog", "a.log", "--list"}, true},
      {{"tanlog", "--help"}, true},
      {{"tanlog", "--", "--count"}, false},
      {{"tanlog", "--"}, false},
  };
  for (const auto& c : cases) {
    std::vector<char*> argv;
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    EXPECT_EQ(is_batch_invocation(static_cast<int>(c.args.size()), argv.data()), c.batch)
        << c.args.back();
  }
}

// Every bundled sample: --count agrees with --list, and each message can be shown.
TEST(BatchSamples, CountListAndShowAgree) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(SAMPLES_DIR, ec))
    if (e.is_regular_file()) files.push_back(e.path().string());
  if (files.empty()) GTEST_SKIP() << "no samples";
  int shown = 0;
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    RunResult count = tanlog({"--count", f});
    if (count.status != 0) continue;  // not a log of a kind known from its name
    RunResult list = tanlog({"--list", f});
    ASSERT_EQ(list.status, 0);
    size_t lines = 0;
    for (char c : list.out) lines += c == '\n';
    EXPECT_EQ(std::to_string(lines) + "\n", count.out);
    RunResult last = tanlog({"--show", std::to_string(lines - 1), f});
    EXPECT_EQ(last.status, 0) << last.err;
    RunResult past = tanlog({"--show", std::to_string(lines), f});
    EXPECT_EQ(past.status, 1);
    ++shown;
  }
  if (shown == 0) GTEST_SKIP() << "no sample of a kind known from its name";
}

// The batch output of the program against the line-by-line way, byte for byte: every
// sample and generated logs of every kind.
struct BatchCase {
  std::string path;
  int kind, old_nifty;
  std::vector<std::string> kind_args;
};

void expect_batch_as_reference(const BatchCase& c) {
  const ReferenceIndex index = reference_scan(c.path, c.kind, c.old_nifty);
  const auto run = [&c](std::vector<std::string> args) {
    args.insert(args.end(), c.kind_args.begin(), c.kind_args.end());
    args.push_back(c.path);
    return tanlog(args);
  };
  const size_t count = index.offsets.size();
  RunResult r = run({"--count"});
  if (count == 0) {
    EXPECT_EQ(r.status, 1) << c.path;
    return;
  }
  EXPECT_EQ(r.out, std::to_string(count) + "\n") << c.path;
  for (bool raw : {false, true}) {
    std::vector<std::string> args = {"--list"};
    if (raw) args.push_back("--raw");
    r = run(args);
    EXPECT_EQ(r.status, 0) << c.path;
    EXPECT_TRUE(r.out == reference_list(index, c.kind, raw)) << c.path << (raw ? " raw" : "");
  }
  // The first, second, a middle and the last message, and one past the end.
  g_kind = c.kind;
  g_oldNifty = c.old_nifty;
  ASSERT_TRUE(g_logFile.open(c.path, StreamMode::Read));
  const size_t picks[] = {0, 1, count / 2, count - 1};
  for (size_t n : picks) {
    if (n >= count) continue;
    for (bool raw : {false, true}) {
      std::vector<std::string> args = {"--show", std::to_string(n)};
      if (raw) args.push_back("--raw");
      r = run(args);
      EXPECT_EQ(r.status, 0) << c.path << " " << n;
      EXPECT_TRUE(r.out == reference_show(index, static_cast<uint32_t>(n), raw))
          << c.path << " message " << n << (raw ? " raw" : "");
    }
  }
  g_logFile.close();
  r = run({"--show", std::to_string(count)});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("the log has " + std::to_string(count)), std::string::npos) << r.err;
}

TEST(BatchOutput, SamplesAsTheLineByLineWay) {
  const BatchCase cases[] = {
      {sample("sample.kzd"), LOG_KZ, 0, {}},
      {sample("nifty_new.log"), LOG_NIFTY, 0, {"/nif"}},
      {sample("oldnif/nifold.log"), LOG_NIFTY, 1, {"/nif", "/oldnif"}},
      {sample("abcnet.log"), LOG_ABCNET, 0, {"/abc"}},
      {sample("awatalk.log"), LOG_AWATALK, 0, {"/awa"}},
      {sample("songs.ksi"), LOG_LYRIC, 0, {}},
  };
  for (const BatchCase& c : cases) expect_batch_as_reference(c);
}

TEST(BatchOutput, GeneratedLogsAsTheLineByLineWay) {
  ScratchDir dir;
  unsigned seed = 300;
  for (const KindOptions& k : every_kind_options()) {
    for (int variant = 0; variant < 3; ++variant) {
      LogShape shape{.kind = k.kind,
                     .old_nifty = k.old_nifty,
                     .seed = seed++,
                     .bytes = 200000,
                     .lf_only = variant == 1,
                     .end_marker = variant == 2,
                     .last_without_lf = variant != 1};
      const std::string path = dir.file("log" + std::to_string(seed));
      write_bytes(path, generate_log(shape));
      expect_batch_as_reference({path, k.kind, k.old_nifty, k.args});
    }
  }
}

// A log large enough to be read in parts side by side, its rows made on the threads that
// read them: the same output, for every kind (the ABC-NET board-list region carried
// across parts) and with a 1Ah in the middle.
TEST(BatchOutput, LogsReadInPartsAsTheLineByLineWay) {
  if (machine_scan_split().threads < 2) GTEST_SKIP() << "one processor: no parts";
  ScratchDir dir;
  unsigned seed = 700;
  for (const KindOptions& k : every_kind_options()) {
    const LogShape shape{.kind = k.kind,
                         .old_nifty = k.old_nifty,
                         .seed = seed++,
                         .bytes = machine_scan_split().min_log_size + 3000000,
                         .end_marker = k.kind == LOG_ABCNET || k.kind == LOG_LYRIC};
    const std::string path = dir.file("big" + std::to_string(seed));
    write_bytes(path, generate_log(shape));
    expect_batch_as_reference({path, k.kind, k.old_nifty, k.args});
  }
}

}  // namespace
