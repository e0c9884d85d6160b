#include "shell/grep_files.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "logindex/title_index.h"
#include "tests/archive_fixtures.h"
#include "tests/reference_scan.h"
#include "tests/test_support.h"
#include "text/sjis.h"

namespace {

RunResult tanlog(std::vector<std::string> args) {
  args.insert(args.begin(), TANLOG_BIN);
  return run_program(args);
}

// A folder of logs of every kind, named so that the name gives the kind, with logs in
// other encodings, gzip data, archives of one and of several logs, a large log (read in
// parts, here), one whose rows outgrow what a log searched ahead may hold, and names that
// cannot be searched in between.
std::vector<std::string> write_logs(const ScratchDir& dir) {
  std::vector<std::string> files;
  const struct {
    const char* name;
    int kind;
  } kinds[] = {{"aaa.log", LOG_NIFTY},   {"bbb.kzd", LOG_KZ},    {"abc.txt", LOG_ABCNET},
               {"awa.txt", LOG_AWATALK}, {"ccc.ksi", LOG_LYRIC}, {"ddd.nif", LOG_NIFTY}};
  unsigned seed = 300;
  for (size_t round = 0; round < 6; ++round) {
    for (const auto& k : kinds) {
      const std::string path = dir.file(std::string(k.name).insert(3, std::to_string(round)));
      write_bytes(path, generate_log({.kind = k.kind,
                                      .seed = seed++,
                                      .bytes = 20000 + round * 30000,
                                      .lf_only = round % 2 == 1,
                                      .end_marker = round == 3}));
      files.push_back(path);
    }
    files.push_back(dir.file(std::to_string(round) + "missing.log"));
  }
  const std::string sjis = generate_log({.kind = LOG_NIFTY, .seed = 7, .bytes = 60000});
  const std::string utf8 = dir.file("utf8.log");
  write_bytes(utf8, sjis_to_utf8(sjis));
  const std::string plain = dir.file("plain.log");
  write_bytes(plain, sjis);
  const std::string gz = dir.file("packed.log.gz");
  EXPECT_EQ(std::system(("gzip -c '" + plain + "' >'" + gz + "'").c_str()), 0);
  const std::string broken_gz = dir.file("broken.log.gz");
  write_bytes(broken_gz, "\x1f\x8b not gzip data");
  const std::string one = dir.file("one.lzh");
  write_bytes(one, lzh_member("inner.log", sjis) + std::string(1, '\0'));
  const std::string several = dir.file("several.lzh");
  write_bytes(several,
              lzh_member("x.log", sjis) + lzh_member("y.log", sjis) + std::string(1, '\0'));
  const std::string large = dir.file("large.log");
  write_bytes(large, generate_log({.kind = LOG_NIFTY,
                                   .seed = 11,
                                   .bytes = machine_scan_split().min_log_size + 100000}));
  std::string rows;  // "word" in every line: its rows outgrow GREP_ROWS_HELD
  for (int n = 0; rows.size() < 2 * GREP_ROWS_HELD; ++n)
    rows += "Subject: word " + std::to_string(n) + "\r\nthe word again\r\n";
  const std::string many = dir.file("awamany.txt");
  write_bytes(many, rows);
  const std::string unknown = dir.file("unknown.dat");  // no kind from its name
  write_bytes(unknown, sjis);
  for (const std::string& f :
       {utf8, gz, broken_gz, one, several, large, many, unknown, dir.path(), plain})
    files.insert(files.begin() + static_cast<ptrdiff_t>(files.size() / 2), f);
  files.push_back(utf8);  // a name given twice is searched twice
  return files;
}

// --grep over many files writes what each file gives searched alone, in the order named:
// the rows (with --count, each count after the file's name), the notes and errors on
// standard error in their place, and grep's exit status.
TEST(GrepFiles, WhatEachFileGivesAloneInTheOrderNamed) {
  ScratchDir dir;
  const std::vector<std::string> files = write_logs(dir);
  for (const std::vector<std::string>& options :
       std::vector<std::vector<std::string>>{{}, {"--count"}, {"--titles"}, {"--raw"}}) {
    for (const char* needle : {"abc", "ｶﾀｶﾅ", "word", "zzzz"}) {
      SCOPED_TRACE(std::string(needle) + (options.empty() ? "" : " " + options[0]));
      std::string out, err;
      int status = GREP_NOTHING;
      bool trouble = false;
      for (const std::string& f : files) {
        std::vector<std::string> args = {"--grep", needle};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(f);
        const RunResult alone = tanlog(args);
        if (!options.empty() && options[0] == "--count" && !alone.out.empty())
          out += f + "\t" + alone.out;
        else
          out += alone.out;
        err += alone.err;
        trouble = trouble || alone.status == GREP_TROUBLE;
        if (alone.status == GREP_MATCHED) status = GREP_MATCHED;
      }
      std::vector<std::string> args = {"--grep", needle};
      args.insert(args.end(), options.begin(), options.end());
      args.insert(args.end(), files.begin(), files.end());
      const RunResult all = tanlog(args);
      EXPECT_EQ(all.status, trouble ? GREP_TROUBLE : status);
      EXPECT_EQ(all.err, err);
      ASSERT_EQ(all.out.size(), out.size());
      EXPECT_TRUE(all.out == out);
    }
  }
}

// Standard input among the files is read in its place.
TEST(GrepFiles, StandardInputInItsPlace) {
  ScratchDir dir;
  const std::string a = dir.file("a.log"), b = dir.file("b.log");
  write_bytes(a, generate_log({.kind = LOG_NIFTY, .seed = 1, .bytes = 30000}));
  write_bytes(b, generate_log({.kind = LOG_NIFTY, .seed = 2, .bytes = 30000}));
  const RunResult piped = run_program(
      {"/bin/sh", "-c", "\"$1\" --grep abc /nif \"$2\" - \"$3\" <\"$3\"", "sh", TANLOG_BIN, a, b});
  const std::string expected_b = tanlog({"--grep", "abc", b}).out;
  std::string as_input = expected_b;
  for (size_t k = 0; (k = as_input.find(b + "\t", k)) != std::string::npos; k += 2)
    as_input.replace(k, b.size(), "-");
  ASSERT_FALSE(expected_b.empty());
  EXPECT_EQ(piped.out, tanlog({"--grep", "abc", a}).out + as_input + expected_b);
  EXPECT_EQ(piped.status, GREP_MATCHED);
}

}  // namespace
