#include "shell/grep_mode.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "logindex/body_rules.h"
#include "logindex/title_index.h"
#include "logindex/title_rules.h"
#include "logopen/log_state.h"
#include "tests/archive_fixtures.h"
#include "tests/reference_scan.h"
#include "tests/search_model.h"
#include "tests/test_support.h"
#include "text/file_name.h"
#include "text/sjis.h"
#include "text/text_stream.h"

namespace {

// The arguments go to the program as a list with no shell between, so a needle may hold spaces,
// TABs or a line end without quoting.
RunResult tanlog(std::vector<std::string> args) {
  args.insert(args.begin(), TANLOG_BIN);
  return run_program(args);
}

std::string sj(const char* utf8) { return utf8_to_sjis(utf8); }

// A NIFTY log: three messages, a line before the first, the "more" prompt in one.
std::string forum_log() {
  const char* const lines[] = {
      "ようこそ modem の会議室へ",
      "00001/00000 ABC01234  山田太郎        ＭＯＤＥＭの件",
      "うちのmodemは2400bpsです。",
      "mo",
      "dem と書くと行をまたぐ",
      "",
      "00002/00001 DEF05678  鈴木花子        Re: 回線",
      "ﾓﾃﾞﾑ を買いました\tタブの後",
      "続き（改行で表示　S:次の発言）",
      "＞",
      "ＰＣ－９８でモデムを使う",
      "00003/00000 GHI00001  佐藤        三通目",
      "何もない本文",
  };
  std::string log;
  // Each line ends in CR LF, yet the expected output shows neither the CR nor a space in its
  // place.
  for (const char* l : lines) log += sj(l) + "\r\n";
  return log;
}

class Grep : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name matters: most tests give no kind option, so the kind is decided from it. The same
    // bytes under the name notes.txt are refused with status 2 unless /nif is given.
    path_ = dir_.file("forum.log");
    write_bytes(path_, forum_log());
  }
  ScratchDir dir_;
  std::string path_;
};

TEST_F(Grep, OneLinePerMatchingLine) {
  const RunResult r = tanlog({"--grep", "modem", path_});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // The line before the first title is no message's; the word split by a line end is
  // not found.
  const std::string t1 = "00001/00000 ABC01234  山田太郎        ＭＯＤＥＭの件";
  // The title of message 0 is itself a matching line, so in the first output line it stands twice,
  // as TITLE and as the line; the second has it as TITLE alone.
  EXPECT_EQ(r.out, path_ + "\t0\t2\t" + t1 + "\t" + t1 + "\n" + path_ + "\t0\t3\t" + t1 +
                       "\tうちのmodemは2400bpsです。\n");
}

// Width and case are folded on both sides: a full-width, half-width or mixed-case needle has to
// give the same line numbers. Only the LINE field is compared. A TAB is allowed in the needle and
// matches the TAB in the log, though the output shows a space there.
TEST_F(Grep, FoldedTextsFindTheSameLines) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;  // LINE of each output line
  } cases[] = {
      {"ＭＯＤＥＭ", {"2", "3"}},
      {"MoDeM", {"2", "3"}},
      {"モデム", {"8", "11"}},
      {"ﾓﾃﾞﾑ", {"8", "11"}},
      {"pc-98", {}},  // the full-width dash is no ASCII hyphen
      {"ｐｃ", {"11"}},
      {"98", {"11"}},
      {"タブの後", {"8"}},
      {"を買いました\tタブ", {"8"}},
  };
  for (const Case& c : cases) {
    const RunResult r = tanlog({"--grep", c.text, path_});
    std::vector<std::string> lines;
    for (size_t k = 0; k < r.out.size();) {
      const size_t end = r.out.find('\n', k);
      // With FILE, 1, 8, TITLE and the text between TABs, a lands on the 1 and b on the 8. This
      // works because a TAB inside the text goes out as a space, leaving only the separators.
      const size_t a = r.out.find('\t', k) + 1;
      const size_t b = r.out.find('\t', a) + 1;
      lines.push_back(r.out.substr(b, r.out.find('\t', b) - b));
      k = end + 1;
    }
    EXPECT_EQ(lines, c.lines) << c.text;
    EXPECT_EQ(r.status, c.lines.empty() ? 1 : 0) << c.text;
  }
}

// A character CP932 holds more than once is found in any of its forms: the text typed
// comes in the form CP932 prefers (髙 FBh FCh, ∵ 81h E6h, ￢ 81h CAh, Ⅰ 87h 54h), the log
// holds another (the NEC-selected 髙 EEh E0h, NEC row 13's ∵ 87h 9Ah, the IBM ￢ FAh 54h
// and Ⅰ FAh 4Ah) or the same.
TEST_F(Grep, AnyFormOfACharacterCp932HoldsMoreThanOnce) {
  const std::string log = dir_.file("forms.log");
  write_bytes(log, "00001/00000 ABC01234  \xEE\xE0" + sj("橋一郎        件名") + "\r\n" +
                       sj("理由") + "\x87\x9A" + sj("です") + "\r\n" + "\xFA\x54" + sj("は否定") +
                       "\r\n" + sj("第") + "\xFA\x4A" + sj("章") + "\r\n" + sj("髙と≒") + "\r\n");
  const struct {
    const char* text;
    std::vector<std::string> lines;  // LINE of each output line
  } cases[] = {
      {"髙橋", {"1"}},  {"髙", {"1", "5"}}, {"∵です", {"2"}}, {"￢は", {"3"}},
      {"第Ⅰ章", {"4"}}, {"≒", {"5"}},       {"∮", {}},
  };
  for (const auto& c : cases) {
    const RunResult r = tanlog({"--grep", c.text, log});
    std::vector<std::string> lines;
    for (size_t k = 0; k < r.out.size();) {
      const size_t a = r.out.find('\t', k) + 1;
      const size_t b = r.out.find('\t', a) + 1;
      lines.push_back(r.out.substr(b, r.out.find('\t', b) - b));
      k = r.out.find('\n', k) + 1;
    }
    EXPECT_EQ(lines, c.lines) << c.text << "\n" << r.out << r.err;
  }
}

TEST_F(Grep, ALogFromAPipeGivesTheSame) {
  // /nif is given on both sides because standard input has no file name to decide a kind from.
  const std::string from_file = tanlog({"--grep", "モデム", "/nif", path_}).out;
  // The paths come in as $1 and $2 ("sh" takes the place of $0), so they are never part of the
  // script text. The status of the pipeline is that of tanlog, its last command.
  const RunResult piped = run_program(
      {"/bin/sh", "-c", "cat \"$1\" | \"$2\" --grep モデム /nif -", "sh", path_, TANLOG_BIN});
  EXPECT_EQ(piped.status, 0);
  std::string expected = from_file;
  // Only the path is replaced, its TAB stays; the step of 2 goes past the new "-" and that TAB.
  for (size_t k = 0; (k = expected.find(path_ + "\t", k)) != std::string::npos; k += 2)
    expected.replace(k, path_.size(), "-");
  EXPECT_EQ(piped.out, expected);
  // Shows that the expected text has a second line and that it was renamed; a comparison of two
  // empty outputs would otherwise pass.
  EXPECT_NE(expected.find("\n-\t"), std::string::npos);  // two lines
}

// A log kept in another encoding, or in an archive, is searched as its Shift-JIS form:
// the same lines, under the name given, and the encoding named on standard error.
TEST_F(Grep, ConvertedLogsAndArchiveMembersGiveTheSame) {
  const RunResult original = tanlog({"--grep", "モデム", path_});
  ASSERT_EQ(original.status, 0);
  const auto renamed = [&](const std::string& name) {
    std::string expected = original.out;
    // The search goes on behind the name just put in, so a name that held the old path would not
    // be replaced again.
    for (size_t k = 0; (k = expected.find(path_ + "\t", k)) != std::string::npos; k += name.size())
      expected.replace(k, path_.size(), name);
    return expected;
  };
  // iconv_name is what iconv is asked to write, label what tanlog reports on standard error. The
  // log holds half-width kana, which plain ISO-2022-JP cannot carry.
  const struct {
    const char* iconv_name;
    const char* label;
  } encodings[] = {{"UTF-8", "UTF-8"}, {"EUC-JP-MS", "EUC-JP"}, {"ISO-2022-JP-3", "ISO-2022-JP"}};
  for (const auto& e : encodings) {
    SCOPED_TRACE(e.iconv_name);
    const std::string converted = dir_.file(std::string("forum-") + e.iconv_name + ".log");
    const RunResult made = run_program({"/bin/sh", "-c", "iconv -f CP932 -t \"$1\" \"$2\" > \"$3\"",
                                        "sh", e.iconv_name, path_, converted});
    ASSERT_EQ(made.status, 0) << made.err;
    const RunResult r = tanlog({"--grep", "モデム", converted});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, renamed(converted));
    EXPECT_EQ(r.err, "tanlog: " + converted + ": read as " + e.label + "\n");
  }
  const std::string archive = dir_.file("forum.lzh");
  // The zero byte after the member ends the LZH archive. The output is expected under the
  // archive's name, not the member's.
  write_bytes(archive, lzh_member("forum.log", forum_log()) + '\0');
  const RunResult r = tanlog({"--grep", "モデム", archive});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, renamed(archive));
}

TEST_F(Grep, ControlBytesAreSpacesAndRawKeepsShiftJis) {
  // The log line has a TAB before タブ. Written as it stands it would look like one more field
  // separator, so both forms must show a space there.
  const RunResult r = tanlog({"--grep", "ﾓﾃﾞﾑ", path_});
  EXPECT_NE(r.out.find("ﾓﾃﾞﾑ を買いました タブの後\n"), std::string::npos) << r.out;
  const RunResult raw = tanlog({"--grep", "ﾓﾃﾞﾑ", "--raw", path_});
  EXPECT_NE(raw.out.find(sj("\tﾓﾃﾞﾑ を買いました タブの後\n")), std::string::npos);
}

TEST_F(Grep, TitlesAloneAndCounts) {
  EXPECT_EQ(tanlog({"--grep", "modem", "--titles", path_}).out.substr(path_.size()),
            "\t0\t2\t" + std::string("00001/00000 ABC01234  山田太郎        ＭＯＤＥＭの件") +
                "\t00001/00000 ABC01234  山田太郎        ＭＯＤＥＭの件\n");
  EXPECT_EQ(tanlog({"--grep", "モデム", "--count", path_}).out, "1\n");
  EXPECT_EQ(tanlog({"--count", "--grep=modem", path_}).out, "1\n");
  EXPECT_EQ(tanlog({"--grep", "の", "--count", path_}).out, "2\n");
  // A count of nothing is still written, as 0, while the status says that nothing matched.
  RunResult none = tanlog({"--grep", "zzz", "--count", path_});
  EXPECT_EQ(none.out, "0\n");
  EXPECT_EQ(none.status, 1);
  const std::string other = dir_.file("other.log");
  write_bytes(other, forum_log());
  EXPECT_EQ(tanlog({"--grep", "modem", "--count", path_, other}).out,
            path_ + "\t1\n" + other + "\t1\n");
  EXPECT_EQ(tanlog({"--grep", "modem", "--titles", "--count", path_}).out, "1\n");
}

// A missing log makes the status 2 even when another log on the same command line matches.
TEST_F(Grep, ExitStatusesAsGrepHas) {
  const std::string missing = dir_.file("missing.log");
  const std::string nameless = dir_.file("notes.txt");
  write_bytes(nameless, forum_log());
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // a part of standard error
  } cases[] = {
      {{"--grep", "modem", path_}, 0, ""},
      {{"--grep", "nothing like it", path_}, 1, ""},
      {{"--grep", "modem", "/nif", nameless}, 0, ""},
      {{"--grep", "modem", nameless}, 2, "ファイル種別未対応"},
      {{"--grep", "modem", missing}, 2, "ファイル無し:" + missing},
      {{"--grep", "modem", missing, path_}, 2, "ファイル無し"},
      {{"--grep"}, 2, "--grep needs a text"},
      {{"--grep", "", path_}, 2, "--grep needs a text"},
      {{"--grep", "modem"}, 2, "no log file named"},
      {{"--grep", "a\nb", path_}, 2, "control character"},
      {{"--grep", "\xF0\x9F\x99\x82", path_}, 2, "'\xF0\x9F\x99\x82' has no Shift-JIS form"},
      {{"--grep", "x", "--list", path_}, 2, "--grep goes with --count alone"},
      {{"--grep", "x", "--grep", "y", path_}, 2, "--grep goes once"},
      {{"--titles", "--list", path_}, 2, "--titles goes with --grep"},
  };
  for (const Case& c : cases) {
    const RunResult r = tanlog(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[c.args.size() - 1];
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  // The file that can be read is searched all the same.
  EXPECT_NE(tanlog({"--grep", "modem", missing, path_}).out.find("modem"), std::string::npos);
}

// The plain way: every line of the log read with read_line, the messages cut from them by
// the reference index, the body rules applied read by read, and the model's matching.
struct ReferenceRow {
  // index counts from 0 and line from 1. Both texts are Shift-JIS as found; as_field makes them
  // into output.
  uint32_t index;
  uint64_t line;
  std::string title, text;
};

std::vector<ReferenceRow> reference_grep(const std::string& path, int kind, int old_nifty,
                                         const std::string& needle, bool titles_only) {
  const ReferenceIndex index = reference_scan(path, kind, old_nifty);
  struct Read {
    uint64_t offset;
    std::string bytes;
  };
  std::vector<Read> reads;
  TextStream log;
  EXPECT_TRUE(log.open(path, StreamMode::Read));
  char buf[LINE_READ_SIZE];
  for (;;) {
    const uint64_t at = log.tell();
    const size_t n = log.read_line(buf, sizeof buf);
    if (n == 0) break;
    reads.push_back({at, std::string(buf, n)});
  }
  const auto read_at = [&](uint64_t offset) {  // the read that holds the byte at offset
    size_t k = static_cast<size_t>(
        std::upper_bound(reads.begin(), reads.end(), offset,
                         [](uint64_t o, const Read& r) { return o < r.offset; }) -
        reads.begin());
    return k - 1;
  };
  g_kind = kind;
  std::vector<ReferenceRow> rows;
  for (size_t m = 0; m < index.offsets.size(); ++m) {
    char dest[256];
    extract_title_text(open_log_rules(), index.title_lines[m].c_str(), dest, false);
    const std::string title(dest, std::strlen(dest));
    const uint32_t i = static_cast<uint32_t>(m);
    if (search_model::find(needle, title) != std::string::npos)
      rows.push_back({i, index.lines[m], title, title});
    if (titles_only) continue;
    const uint64_t end = m + 1 < index.offsets.size() ? index.offsets[m + 1] : UINT64_MAX;
    std::vector<Read> body;
    uint64_t number;
    if (kind == LOG_KZ) {
      const uint64_t start = index.offsets[m] + 240;
      number = read_at(start) + 1;
      TextStream part;
      EXPECT_TRUE(part.open(path, StreamMode::Read));
      part.seek(start, end);
      while (part.tell() < end) {
        const size_t n = part.read_line(buf, sizeof buf);
        if (n == 0) break;
        body.push_back({0, std::string(buf, n)});
      }
    } else {
      const size_t first = read_at(index.offsets[m]) + 1;
      number = first + 1;
      for (size_t k = first; k < reads.size() && reads[k].offset < end; ++k)
        body.push_back(reads[k]);
    }
    bool more = false;
    std::string joined;
    uint64_t joined_number = 0;
    const auto give = [&] {
      if (joined_number != 0 && search_model::find(needle, joined) != std::string::npos)
        rows.push_back({i, joined_number, title, joined});
      joined.clear();
      joined_number = 0;
    };
    for (const Read& r : body) {
      const uint64_t this_read = number++;
      const Rule rule = body_rule(g_kind, r.bytes.c_str(), &more);
      if (rule == Rule::Stop) break;
      if (rule == Rule::Skip) {
        give();
        continue;
      }
      const bool line_end = r.bytes.back() == '\n';
      if (joined_number == 0) joined_number = this_read;
      joined += r.bytes.substr(0, r.bytes.size() - (line_end ? 1 : 0));
      if (line_end) give();
    }
    give();
  }
  return rows;
}

std::string as_field(std::string s, bool raw) {
  // Going byte by byte cannot break a character, as no second byte of Shift-JIS is below 40h or
  // equal to 7Fh. Without the cast, bytes from 80h up would be negative where char is signed and
  // turn into spaces.
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || (!raw && c == 0x7F)) c = ' ';
  return raw ? s : reference_utf8(s);
}

// The command line that greps one log of a kind for the needle.
std::vector<std::string> grep_args(const char* needle, bool titles, bool raw, const KindOptions& k,
                                   const std::string& path) {
  std::vector<std::string> args = {"--grep", needle};
  if (titles) args.push_back("--titles");
  if (raw) args.push_back("--raw");
  args.insert(args.end(), k.args.begin(), k.args.end());
  args.push_back(path);
  return args;
}

// The output line --grep writes for a row of the reference.
std::string grep_line(const std::string& path, const ReferenceRow& row, bool raw) {
  return shown_name(path) + "\t" + std::to_string(row.index) + "\t" + std::to_string(row.line) +
         "\t" + as_field(row.title, raw) + "\t" + as_field(row.text, raw) + "\n";
}

// The first line where two outputs differ, both ways, or nothing when they are equal.
std::string first_difference(const std::string& got, const std::string& expected) {
  size_t k = 0;
  while (k < got.size() && k < expected.size() && got[k] == expected[k]) ++k;
  if (k == got.size() && k == expected.size()) return "";
  // Shows 160 bytes from 80 before the difference: for k = 200, bytes 120 to 279. from is never
  // past the end of either text, so substr cannot throw, even when one output is only the
  // beginning of the other.
  const size_t from = k < 80 ? 0 : k - 80;
  const auto line = [from](const std::string& s) { return s.substr(from, 160); };
  return "at byte " + std::to_string(k) + "\ngot      " + line(got) + "\nexpected " +
         line(expected);
}

TEST(GrepReference, GeneratedLogsOfEveryKind) {
  // The first ones are looked for in the raw output too.
  const char* const needles[] = {"ＡＢＣ", "ｶﾀｶﾅ", "c 本", "abc",      "カタカナ", "の行", "１２",
                                 "①",      "\t本", "件名", "題名の欄", "ﾊﾞｲﾄ",     "7"};
  ScratchDir dir;
  unsigned seed = 900;
  for (const KindOptions& k : every_kind_options()) {
    for (int variant = 0; variant < 3; ++variant) {
      // Variant 1 has lf_only set and a last line that ends in LF; 0 and 2 leave the last line
      // without one, and 2 adds the end marker.
      LogShape shape{.kind = k.kind,
                     .old_nifty = k.old_nifty,
                     .seed = seed++,
                     .bytes = 80000,
                     .lf_only = variant == 1,
                     .end_marker = variant == 2,
                     .last_without_lf = variant != 1};
      // seed has gone up by now, so the log made with seed 900 is named log901; the failure
      // message gives the seed itself.
      const std::string path = dir.file("log" + std::to_string(seed));
      write_bytes(path, generate_log(shape));
      for (const char* needle : needles) {
        for (const bool titles : {false, true}) {
          for (const bool raw : {false, true}) {
            // needle is compared with the array's entries as a pointer, not as text. Raw output is
            // tried for the first two needles without --titles, which makes 28 runs for each log.
            if (raw && (titles || (needle != needles[0] && needle != needles[1]))) continue;
            const std::vector<ReferenceRow> rows =
                reference_grep(path, k.kind, k.old_nifty, sj(needle), titles);
            std::string expected;
            for (const ReferenceRow& row : rows) expected += grep_line(path, row, raw);
            const RunResult r = tanlog(grep_args(needle, titles, raw, k, path));
            EXPECT_EQ(r.status, rows.empty() ? 1 : 0);
            ASSERT_EQ(first_difference(r.out, expected), "")
                << "kind " << k.kind << " seed " << shape.seed << " needle " << needle
                << (titles ? " titles" : "") << (raw ? " raw" : "");
          }
        }
      }
    }
  }
}

// A log large enough to be read in parts side by side is searched while it is read: the
// threads that read the parts search the messages that begin and end in them, and the
// lines of the others are written after each part. The same lines and counts, for a
// rarer text, one found in many messages of every part, and a space, found in nearly
// every line (the lines found in a part then outgrow what its thread may hold, and the
// rest of the part is left to the joining thread).
TEST(GrepReference, ALogReadInPartsGivesTheSame) {
  if (machine_scan_split().threads < 2) GTEST_SKIP() << "one processor: no parts";
  ScratchDir dir;
  unsigned seed = 950;
  for (const int kind : {LOG_ABCNET, LOG_KZ, LOG_NIFTY}) {
    // Needs every_kind_options() to return the same lasting list at each call, with an entry for
    // each kind named above. The first entry found must be one without old_nifty, since
    // reference_grep is given 0 for it.
    const KindOptions& k = *std::find_if(every_kind_options().begin(), every_kind_options().end(),
                                         [&](const KindOptions& o) { return o.kind == kind; });
    // The size is set above the smallest log that is split, whatever that is on this machine.
    const LogShape shape{.kind = kind,
                         .seed = seed++,
                         .bytes = machine_scan_split().min_log_size + 1000000,
                         .end_marker = kind == LOG_KZ};
    const std::string path = dir.file("big" + std::to_string(seed));
    write_bytes(path, generate_log(shape));
    for (const char* needle : {"abc", "の", " "}) {
      for (const bool titles : {false, true}) {
        std::string expected;
        // A set, because --count counts a message once however many of its lines match.
        std::set<uint32_t> messages;
        for (const ReferenceRow& row : reference_grep(path, kind, 0, sj(needle), titles)) {
          expected += grep_line(path, row, false);
          messages.insert(row.index);
        }
        std::vector<std::string> args = grep_args(needle, titles, false, k, path);
        const RunResult r = tanlog(args);
        EXPECT_EQ(r.status, expected.empty() ? 1 : 0);
        ASSERT_EQ(first_difference(r.out, expected), "")
            << "kind " << kind << " needle '" << needle << "'" << (titles ? " titles" : "");
        // The same command line again with --count in front, so the messages counted are checked
        // against the rows just compared.
        args.insert(args.begin(), "--count");
        EXPECT_EQ(tanlog(args).out, std::to_string(messages.size()) + "\n")
            << "kind " << kind << " needle '" << needle << "'" << (titles ? " titles" : "");
      }
    }
  }
}

}  // namespace
