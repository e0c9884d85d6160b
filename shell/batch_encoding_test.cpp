// The batch mode on logs in UTF-8, EUC-JP and ISO-2022-JP: generated logs of every kind,
// converted with the system's iconv program, give the titles, offsets and bodies of their
// Shift-JIS form, as the line-by-line reference reads that form.
#include <iconv.h>
#include <unistd.h>

#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "logopen/log_state.h"
#include "tests/reference_scan.h"
#include "tests/test_support.h"
#include "text/text_stream.h"

namespace {

RunResult tanlog(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
  args.insert(args.begin(), TANLOG_BIN);
  return run_program(args, env);
}

// `text` through iconv(3) from one encoding to another; false when a character has no form.
bool convert(const std::string& text, const char* from, const char* to, std::string& out) {
  // iconv_open takes the target encoding first, the reverse of this function's parameters.
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1))) return false;
  // iconv wants a pointer to writable input, so it works on a copy.
  std::string in = text;
  // Room for the worst case of one character on its own in ISO-2022-JP: two bytes of text between
  // two three-byte escapes make 8 bytes, while a two-byte input gets 2 * 8 + 16 = 32. If the room
  // ran out, iconv would fail and the result would be false.
  out.assign(text.size() * 8 + 16, '\0');
  char* src = in.data();
  char* dst = out.data();
  size_t left = in.size(), room = out.size();
  // The second call, without input, writes the escape that takes a stateful encoding back to
  // ASCII; without it ISO-2022-JP text ending in Japanese would stay unfinished. A positive
  // return, for characters converted irreversibly, counts as success here, which is why
  // portable_form converts back and compares.
  bool ok = iconv(cd, &src, &left, &dst, &room) != static_cast<size_t>(-1) &&
            iconv(cd, nullptr, nullptr, &dst, &room) != static_cast<size_t>(-1);
  // room is what iconv left unused, so this cuts the buffer to the bytes written. After a failure
  // that is the part converted before it.
  out.resize(out.size() - room);
  iconv_close(cd);
  return ok;
}

// The log with every character that does not come back the same from `encoding` (and
// every broken byte, and ESC, which would start a JIS escape) written as '?' per byte:
// the Shift-JIS text a converted log must read as.
std::string portable_form(const std::string& sjis, const char* encoding) {
  // Answers already found, by character: each takes two conversions, and a log repeats the same
  // characters many times.
  std::map<std::string, bool> kept;
  std::string out;
  for (size_t i = 0; i < sjis.size();) {
    const auto b = static_cast<unsigned char>(sjis[i]);
    // Shift-JIS lead bytes are 81h-9Fh and E0h-FCh. The bytes between them, such as half-width
    // kana, stand alone.
    size_t n = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 2 : 1;
    // A lead byte that ends the text has no partner and is judged by itself.
    if (i + n > sjis.size()) n = 1;
    const std::string ch = sjis.substr(i, n);
    bool keep = b < 0x80 && b != 0x1B;
    if (!keep && b >= 0x80) {
      auto found = kept.find(ch);
      if (found == kept.end()) {
        std::string there, back;
        // Converting there is not enough, since two CP932 codes may share one character elsewhere;
        // the bytes that come back must be the same ones.
        const bool same = convert(ch, "CP932", encoding, there) &&
                          convert(there, encoding, "CP932", back) && back == ch;
        found = kept.emplace(ch, same).first;
      }
      keep = found->second;
    }
    // One '?' per byte keeps the output as long as the input, so a dropped pair does not move what
    // follows it.
    out += keep ? ch : std::string(n, '?');
    i += n;
  }
  return out;
}

// Runs --count, --list and --show on the converted log and compares them with the reference
// reading of sjis_path. The offsets expected are thus those of the Shift-JIS text, not of the
// converted file.
void expect_read_as_its_shift_jis_form(const std::string& converted, const std::string& sjis_path,
                                       const KindOptions& k, const std::string& label,
                                       const std::string& what) {
  const ReferenceIndex index = reference_scan(sjis_path, k.kind, k.old_nifty);
  // The kind options and the path come after the arguments of the single run.
  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.end(), k.args.begin(), k.args.end());
    args.push_back(converted);
    return tanlog(args);
  };
  const size_t count = index.offsets.size();
  // Fatal, because messages 0, 1, count / 2 and count - 1 are asked for below and must exist.
  ASSERT_GT(count, 2u) << what;
  RunResult r = run({"--count"});
  EXPECT_EQ(r.out, std::to_string(count) + "\n") << what;
  // Named once on standard error, with the encoding.
  EXPECT_EQ(r.err.find("read as " + label), r.err.rfind("read as ")) << what << ": " << r.err;
  // The comparison before this one also holds when neither search finds anything, so the presence
  // of the note is checked by itself.
  EXPECT_NE(r.err.find("read as " + label), std::string::npos) << what << ": " << r.err;
  for (bool raw : {false, true}) {
    std::vector<std::string> args = {"--list"};
    if (raw) args.push_back("--raw");
    r = run(args);
    EXPECT_EQ(r.status, 0) << what << r.err;
    // Compared inside EXPECT_TRUE, so that a failure prints the label and not two whole listings.
    EXPECT_TRUE(r.out == reference_list(index, k.kind, raw)) << what << (raw ? " raw" : "");
  }
  // reference_show is given neither kind nor path, so the log's kind and the open file are set up
  // in the globals first. They describe the Shift-JIS file, not the converted one.
  g_kind = k.kind;
  g_oldNifty = k.old_nifty;
  ASSERT_TRUE(g_logFile.open(sjis_path, StreamMode::Read));
  for (size_t n : {size_t{0}, size_t{1}, count / 2, count - 1}) {
    r = run({"--show", std::to_string(n), "--raw"});
    EXPECT_TRUE(r.out == reference_show(index, static_cast<uint32_t>(n), true))
        << what << " message " << n;
  }
  // The caller writes the next encoding's text to the same path and comes back here to open it
  // again.
  g_logFile.close();
}

TEST(BatchEncodings, GeneratedLogsReadAsTheirShiftJisForm) {
  struct Encoding {
    const char* iconv_name;
    const char* label;
    bool mark;  // a UTF-8 byte-order mark in front
  } encodings[] = {{"UTF-8", "UTF-8", false},
                   {"UTF-8", "UTF-8", true},
                   {"EUC-JP", "EUC-JP", false},
                   {"ISO-2022-JP", "ISO-2022-JP", false},
                   {"ISO-2022-JP-3", "ISO-2022-JP", false}};
  ScratchDir dir;
  unsigned seed = 900;
  for (const KindOptions& k : every_kind_options()) {
    // Members are initialised in the order written, so lf_only and end_marker see the seed already
    // raised by one. The first kind has seed 900 and tests 901: no LF-only lines, no end marker.
    // The second tests 902 and gets LF-only lines; the third tests 903 and gets the end marker.
    const LogShape shape{.kind = k.kind,
                         .old_nifty = k.old_nifty,
                         .seed = seed++,
                         .bytes = 120000,
                         .lf_only = seed % 2 == 0,
                         .end_marker = seed % 3 == 0,
                         .last_without_lf = true};
    const std::string log = generate_log(shape);
    // The same log is cut down anew for each encoding, because they do not cover the same
    // characters.
    for (const Encoding& e : encodings) {
      const std::string what = std::to_string(k.kind) + "/" + std::to_string(k.old_nifty) + " in " +
                               e.iconv_name + (e.mark ? " with a mark" : "");
      const std::string sjis_path = dir.file("sjis.txt");
      write_bytes(sjis_path, portable_form(log, e.iconv_name));
      // The file is converted by the iconv program, so what tanlog reads does not come from its
      // own tables.
      RunResult made =
          run_program({"/usr/bin/iconv", "-f", "CP932", "-t", e.iconv_name, sjis_path});
      ASSERT_EQ(made.status, 0) << what << made.err;
      const std::string converted = dir.file("converted.txt");
      // The reference file has no mark, so one in front must not show in the first title nor count
      // in any offset.
      write_bytes(converted, (e.mark ? "\xef\xbb\xbf" : "") + made.out);
      expect_read_as_its_shift_jis_form(converted, sjis_path, k, e.label, what);
    }
  }
}

}  // namespace

namespace {

// A NIFTY log (new layout) of two messages, in UTF-8, with an emoji in the second title.
const char* const UTF8_LOG =
    "00001/00000 ABC01234  山田太郎        最初の件名\r\n本文です\r\n"
    "00002/00001 DEF05678  鈴木花子        絵文字\xf0\x9f\x98\x80の件名\r\n二通目\r\n";

TEST(BatchEncodings, TheGuessIsOverriddenByTheOptionAndTheDefinitionFile) {
  ScratchDir dir;
  const std::string log = dir.file("forum.log");
  write_bytes(log, UTF8_LOG);
  const std::string def = dir.file("VQ.DEF");

  RunResult guessed = tanlog({"--list", log});
  EXPECT_EQ(guessed.status, 0);
  EXPECT_NE(guessed.out.find("最初の件名"), std::string::npos) << guessed.out;
  // The emoji has no Shift-JIS form and is shown as the geta mark; the note on standard error
  // counts it once.
  EXPECT_NE(guessed.out.find("絵文字〓の件名"), std::string::npos) << guessed.out;
  EXPECT_NE(guessed.err.find("read as UTF-8; 1 character without a Shift-JIS form"),
            std::string::npos)
      << guessed.err;

  // The reading as UTF-8, kept raw, against which the cases below are measured.
  const RunResult guessed_raw = tanlog({"--list", "--raw", log});
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* definition;  // VQ.DEF's text, or null for none
    bool read_as_utf8;
  } cases[] = {
      {"--encoding sjis", {"--encoding", "sjis"}, nullptr, false},
      {"--encoding=SJIS", {"--encoding=SJIS"}, nullptr, false},
      {"--encoding utf8", {"--encoding", "utf8"}, nullptr, true},
      {"TNL_ENCODING sjis", {}, "TNL_ENCODING\tsjis\r\n", false},
      {"TNL_ENCODING auto", {}, "TNL_ENCODING auto\r\n", true},
      {"an unknown TNL_ENCODING is auto", {}, "TNL_ENCODING latin1\r\n", true},
      {"the option wins over the file", {"--encoding", "auto"}, "TNL_ENCODING sjis\r\n", true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> env = {"VQDEF=" + def};
    if (c.definition) {
      write_bytes(def, c.definition);
    } else {
      // Removes the file a former case may have left, so that its setting does not reach this one.
      // A file that is not there is no error.
      unlink(def.c_str());
    }
    std::vector<std::string> args = {"--list", "--raw"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(log);
    RunResult r = tanlog(args, env);
    EXPECT_EQ(r.status, 0) << c.what << r.err;
    // Checks both directions: a case read as Shift-JIS must also differ from the UTF-8 reading, or
    // an ignored option would pass.
    EXPECT_EQ(r.out == guessed_raw.out, c.read_as_utf8) << c.what;
    EXPECT_EQ(r.err.find("read as UTF-8") != std::string::npos, c.read_as_utf8) << c.what;
  }
}

// An EUC-JP log whose bytes also pair up as Shift-JIS, through pairs CP932 leaves
// undefined (EAh BEh of 題名, EBh CCh of 鈴木): read as EUC-JP, not as half-width kana.
TEST(BatchEncodings, EucJpThatLooksLikeShiftJisPairsIsEucJp) {
  ScratchDir dir;
  const std::string log = dir.file("forum.log");
  std::string euc;
  // The literals here are UTF-8, so the EUC-JP bytes are made at run time.
  ASSERT_TRUE(
      convert("00001/00000 ABC01234  山田太郎        境界の題名\r\n本文です\r\n"
              "00002/00001 DEF05678  鈴木花子        二通目の題名\r\n二通目\r\n",
              "UTF-8", "EUC-JP", euc));
  write_bytes(log, euc);
  const RunResult r = tanlog({"--list", log});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("境界の題名"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("二通目の題名"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("read as EUC-JP"), std::string::npos) << r.err;
}

// A log in English for more than a megabyte before its first Japanese message: the guess
// looks on until it meets the Japanese.
TEST(BatchEncodings, JapaneseAfterMegabytesOfAsciiStillTells) {
  ScratchDir dir;
  const std::string log = dir.file("forum.log");
  std::string text;
  int n = 0;
  char head[64];
  // One and a half megabytes. A message takes 68 bytes, so some 23000 are written and five digits
  // hold their numbers.
  while (text.size() < 3 * 1024 * 1024 / 2) {
    ++n;
    std::snprintf(head, sizeof head, "%05d/%05d ABC01234  Yamada          ", n, n - 1);
    text += std::string(head) + "Plain title\r\nAn English body\r\n";
  }
  std::snprintf(head, sizeof head, "%05d/%05d DEF05678  ", n + 1, n);
  text += std::string(head) + "鈴木花子        境界の題名\r\n本文です\r\n";
  write_bytes(log, text);
  // Messages count from 0: the n English ones are 0 to n - 1, which makes n the Japanese one.
  const RunResult r = tanlog({"--show", std::to_string(n), "--raw", log});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string body;
  // With --raw the body comes out in Shift-JIS, its CR LF line end turned into LF.
  ASSERT_TRUE(convert("本文です\n", "UTF-8", "CP932", body));
  EXPECT_EQ(r.out, body);
  EXPECT_NE(r.err.find("read as UTF-8"), std::string::npos) << r.err;
}

TEST(BatchEncodings, ABadEncodingIsABadCommandLine) {
  // A bad command line gives status 2, where a log that cannot be read gives 1. No x.log is made
  // here, as the arguments alone decide.
  RunResult r = tanlog({"--count", "--encoding", "latin1", "x.log"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("latin1"), std::string::npos) << r.err;
  // The option stands last and so lacks its value.
  r = tanlog({"--count", "x.log", "--encoding"});
  EXPECT_EQ(r.status, 2);
}

TEST(BatchEncodings, APipeAndAGzipLogAreGuessedToo) {
  ScratchDir dir;
  const std::string log = dir.file("forum.log");
  write_bytes(log, UTF8_LOG);
  // The path stands in single quotes within the shell command, so it must not hold one itself.
  RunResult gz = run_program({"/bin/sh", "-c", "gzip -c '" + log + "' > '" + log + ".gz'"});
  ASSERT_EQ(gz.status, 0);
  RunResult r = tanlog({"--list", log + ".gz"});
  EXPECT_NE(r.out.find("最初の件名"), std::string::npos) << r.out << r.err;
  // Standard input has no name to tell the kind by, so /nif gives it.
  r = run_program({"/bin/sh", "-c", "cat '" + log + "' | " TANLOG_BIN " --show 1 /nif -"});
  EXPECT_EQ(r.out, "二通目\n") << r.err;
  EXPECT_NE(r.err.find("read as UTF-8"), std::string::npos) << r.err;
}

}  // namespace
