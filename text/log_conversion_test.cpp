#include "text/log_conversion.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "tests/archive_fixtures.h"
#include "tests/encoded_texts.h"
#include "tests/iconv_transcoder.h"
#include "tests/small_disk.h"
#include "tests/test_support.h"
#include "text/archive_input.h"
#include "text/sjis.h"
#include "text/spool_file.h"
#include "text/text_stream.h"

namespace {

struct Hooks {
  int abandon_at = -1;  // the call of abandon that answers true; -1 never
  int abandon_calls = 0;
  uint64_t progress = 0;
  InputCopyHooks hooks() {
    return InputCopyHooks{
        .abandon =
            [](void* c) {
              Hooks* h = static_cast<Hooks*>(c);
              return ++h->abandon_calls == h->abandon_at;
            },
        .progress = [](void* c, uint64_t bytes) { static_cast<Hooks*>(c)->progress = bytes; },
        .context = this,
    };
  }
};

const std::string HIRAGANA_UTF8 = "00001 \xe3\x81\x82\xe3\x81\x84\xe3\x81\x86 title\r\n";

std::string all_of(TextStream& s) {
  std::string out;
  char buf[4096];
  for (size_t n; (n = s.read_raw(buf, sizeof buf)) > 0;) out.append(buf, n);
  return out;
}

// A converted log and an archive member are copied as a stream is: the progress is told,
// and the abandon hook stops the copy with nothing opened.
TEST(SpooledCopies, ConvertedLogsAndMembersAreCopiedAsStreamsAre) {
  ScratchDir dir;
  std::string sjis;
  while (sjis.size() < 300000) sjis += utf8_to_sjis("00001/00000 ABC01234  名前  件名\r\n本文\r\n");
  write_bytes(dir.file("utf8.log"), sjis_to_utf8(sjis));
  write_bytes(dir.file("logs.lzh"), lzh_member("a.log", sjis) + '\0');
  for (const std::string& name : {dir.file("utf8.log"), dir.file("logs.lzh")}) {
    TextStream stream;
    Hooks done;
    InputInfo info;
    ASSERT_EQ(open_input_file(name, stream, done.hooks(), {}, &info), InputOpen::OPENED) << name;
    EXPECT_EQ(all_of(stream), sjis) << name;
    EXPECT_EQ(done.progress, sjis.size()) << name;
    Hooks stop{.abandon_at = 2};
    TextStream abandoned;
    EXPECT_EQ(open_input_file(name, abandoned, stop.hooks()), InputOpen::ABANDONED) << name;
    EXPECT_FALSE(abandoned.is_open()) << name;
  }
  // What was found out: the encoding, and the member.
  TextStream stream;
  InputInfo info;
  ASSERT_EQ(open_input_file(dir.file("utf8.log"), stream, {}, {}, &info), InputOpen::OPENED);
  EXPECT_EQ(info.read_as, LogEncoding::UTF8);
  ASSERT_EQ(open_input_file(dir.file("logs.lzh"), stream, {}, {}, &info), InputOpen::OPENED);
  EXPECT_EQ(info.read_as, LogEncoding::SJIS);
  EXPECT_EQ(info.archive, dir.file("logs.lzh"));
  EXPECT_EQ(info.member, "a.log");
  // The option wins over the guess.
  ASSERT_EQ(open_input_file(dir.file("utf8.log"), stream, {},
                            InputOptions{.encoding = LogEncoding::SJIS}, &info),
            InputOpen::OPENED);
  EXPECT_EQ(info.read_as, LogEncoding::SJIS);
  EXPECT_EQ(all_of(stream), sjis_to_utf8(sjis));
}

}  // namespace

namespace {

// A descriptor, closed at the end of the scope.
struct OpenFile {
  int fd;
  explicit OpenFile(int d) : fd(d) {}
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
};

struct Spooled {
  InputOpen result = InputOpen::CANNOT_OPEN;
  std::string text;  // the spool's bytes
  uint64_t replaced = 0;
  uint64_t progress = 0;  // the last progress told
  bool offset_at_end = false;
};

// The log at `path` converted from `from` into a new spool file (in `spool_dir`, else
// $TMPDIR), split as `split` says.
Spooled spool_of(const std::string& path, LogEncoding from, const ConversionSplit& split,
                 Hooks* hooks = nullptr, int open_flags = O_RDONLY,
                 const std::string& spool_dir = "") {
  Spooled s;
  OpenFile log(::open(path.c_str(), open_flags | O_CLOEXEC));
  OpenFile spool(spool_dir.empty()
                     ? open_spool_file()
                     : ::open(spool_dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  EXPECT_GE(log.fd, 0) << path;
  EXPECT_GE(spool.fd, 0);
  Hooks none;
  Hooks& h = hooks ? *hooks : none;
  s.result = convert_into_spool(log.fd, spool.fd, from, h.hooks(), s.replaced, split);
  s.progress = h.progress;
  const off_t end = lseek(spool.fd, 0, SEEK_END);
  s.offset_at_end = lseek(spool.fd, 0, SEEK_CUR) == end;
  s.text.resize(static_cast<size_t>(end));
  EXPECT_EQ(::pread(spool.fd, s.text.data(), s.text.size(), 0), end);
  return s;
}

ConversionSplit parts_of(uint64_t size, unsigned threads = 3) {
  return ConversionSplit{.threads = threads, .part_size = size, .min_log_size = 0};
}

constexpr LogEncoding ENCODINGS[] = {LogEncoding::UTF8, LogEncoding::EUCJP, LogEncoding::JIS};

// The spool of `text` from `from`, split in parts of each size, holds what the iconv
// conversion of the whole gives, with its count of 〓.
void expect_split_as_iconv(LogEncoding from, const std::string& text, const std::string& what,
                           std::initializer_list<uint64_t> part_sizes) {
  ScratchDir dir;
  write_bytes(dir.file("log"), text);
  uint64_t expected_count = 0;
  const std::string expected = iconv_convert(from, text, &expected_count);
  for (const uint64_t part : part_sizes) {
    const Spooled s = spool_of(dir.file("log"), from, parts_of(part));
    const std::string where =
        what + " in " + log_encoding_label(from) + ", parts of " + std::to_string(part);
    EXPECT_EQ(s.result, InputOpen::OPENED) << where;
    EXPECT_EQ(first_difference(expected, s.text), "") << where;
    EXPECT_EQ(s.replaced, expected_count) << where;
    EXPECT_TRUE(s.offset_at_end) << where;
  }
}

// Parts of a few bytes begin after nearly every control byte and space, and their
// nominal ends fall inside characters, pairs and escape sequences of every kind.
TEST(SplitConversion, PartsOfAnySizeGiveTheTextOfTheWhole) {
  for (const LogEncoding from : ENCODINGS) {
    for (unsigned seed = 11; seed <= 13; ++seed)
      expect_split_as_iconv(from, random_encoded_text(from, seed, 40000),
                            "random text " + std::to_string(seed), {1, 2, 3, 5, 7, 64, 1000});
    expect_split_as_iconv(from, iconv_text(every_cp932_character(2), "CP932", iconv_name(from)),
                          "every CP932 character", {1, 7, 300});
  }
  expect_split_as_iconv(LogEncoding::JIS, every_jis_pair(), "every JIS pair", {1, 5, 200});
  expect_split_as_iconv(LogEncoding::EUCJP, every_euc_sequence(), "every EUC-JP sequence",
                        {1, 4, 5000});
  expect_split_as_iconv(LogEncoding::UTF8, every_utf8_sequence(), "every UTF-8 sequence",
                        {1, 6, 5000});
}

TEST(SplitConversion, TheSamplesConvertAsIconvConvertsThem) {
  for (const char* name :
       {"nifty_new.log", "abcnet.log", "awatalk.log", "sample.kzd", "songs.ksi"}) {
    const std::string sjis = read_bytes(std::string(SAMPLES_DIR) + "/" + name);
    ASSERT_FALSE(sjis.empty()) << name;
    for (const LogEncoding from : ENCODINGS)
      expect_split_as_iconv(from, iconv_text(sjis, "CP932", iconv_name(from)), name, {1, 7, 256});
  }
}

TEST(SplitConversion, TheEdgesOfEachEncodingAreKept) {
  std::string kanji_lines = "\x1b$B";  // no designation in the lines after the first
  for (int k = 0; k < 3000; ++k) kanji_lines += "$\"$$\r\n";
  struct Case {
    const char* what;
    LogEncoding from;
    std::string text;
  } cases[] = {
      {"a byte-order mark at the start, and one at a later part's start", LogEncoding::UTF8,
       "\xef\xbb\xbf" + HIRAGANA_UTF8 + "\n\xef\xbb\xbf" + HIRAGANA_UTF8},
      {"CR LF, 1Ah and zero bytes", LogEncoding::UTF8,
       std::string("a\r\n\x1a\0b\r\n", 8) + HIRAGANA_UTF8 + "\x1a"},
      {"broken UTF-8 at the ends of parts", LogEncoding::UTF8,
       "\xe3\x81\n\xe3\n\x82\xa0 \xf0\x9f\x98"},
      {"EUC-JP JIS X 0212 and half-width katakana", LogEncoding::EUCJP,
       "\x8f\xb0\xa1 \x8e\xb1\x8e\xdf\r\n\x8f\xb0\n\x8e"},
      {"JIS lines without designations", LogEncoding::JIS, kanji_lines},
      {"JIS kana, 0212 and 0213 sets across parts", LogEncoding::JIS,
       "\x1b(I1 2\r\n3\x1b$(D0! 0!\r\n\x1b$(O\"1 \"1\x1b$(P!! \x1b(B\r\n"},
      {"JIS escapes cut at a part's end", LogEncoding::JIS, "\x1b$\n\x1b$(\n\x1b\n$B\x1b$B$\r"},
  };
  for (const Case& c : cases) expect_split_as_iconv(c.from, c.text, c.what, {1, 2, 3, 8});
}

// A part longer than the pieces the set before it is looked for in: the designation is
// cut by a piece's start and still found whole.
TEST(SplitConversion, ADesignationCutByThePieceItIsLookedForInIsFound) {
  constexpr size_t MIB = 1024 * 1024;
  std::string text = "\x1b(I";
  const auto fill_to = [&text](size_t size) {
    while (text.size() + 2 <= size) text += "$\"";
    if (text.size() < size) text += "!";
  };
  fill_to(2 * MIB - 1);
  text += "\x1b$B";  // ESC just before the piece that ends at the next part's start
  fill_to(3 * MIB - 1);
  text += "\n";
  for (int k = 0; k < 1000; ++k) text += "$\"$$\r\n";
  expect_split_as_iconv(LogEncoding::JIS, text, "a long part", {3 * MIB});
}

// A log that is ASCII up to the end of the guess's reach and UTF-8 after it is converted
// in parts as a whole.
TEST(SplitConversion, ALogOfMegabytesOfAsciiBeforeItsUtf8IsConvertedWhole) {
  ScratchDir dir;
  // The first byte of the first character is the last one the guess looks at.
  std::string text(ENCODING_SEARCH_LIMIT - 1 - HIRAGANA_UTF8.find('\xe3'), 'a');
  for (size_t k = 80; k < text.size(); k += 81) text[k] = '\n';
  text += HIRAGANA_UTF8 + "\xf0\x9f\x98\x80\r\n";
  write_bytes(dir.file("log"), text);
  TextStream stream;
  InputInfo info;
  ASSERT_EQ(open_input_file(dir.file("log"), stream, {}, {}, &info), InputOpen::OPENED);
  EXPECT_EQ(info.read_as, LogEncoding::UTF8);
  uint64_t expected_count = 0;
  const std::string expected = iconv_convert(LogEncoding::UTF8, text, &expected_count);
  EXPECT_EQ(first_difference(expected, all_of(stream)), "");
  EXPECT_EQ(info.replaced, expected_count);
}

TEST(SplitConversion, AReadErrorAndAFullDiskFailTheConversion) {
  ScratchDir dir;
  const std::string text = random_encoded_text(LogEncoding::UTF8, 5, 200000);
  write_bytes(dir.file("log"), text);
  for (const ConversionSplit& split : {parts_of(1000), parts_of(1000, 1)}) {
    // Open for writing only: every read fails.
    EXPECT_EQ(spool_of(dir.file("log"), LogEncoding::UTF8, split, nullptr, O_WRONLY).result,
              InputOpen::CANNOT_OPEN)
        << split.threads;
    SmallDisk disk;
    if (!disk.mounted()) continue;  // a tmpfs cannot be mounted here (needs root)
    EXPECT_EQ(spool_of(dir.file("log"), LogEncoding::UTF8, split, nullptr, O_RDONLY, disk.file(""))
                  .result,
              InputOpen::NO_ROOM)
        << split.threads;
  }
}

// The hooks are asked as a stream copy asks them: the last progress is the whole text,
// and the abandon hook stops the conversion.
TEST(SplitConversion, TheHooksAreAskedWhileThePartsAreConverted) {
  ScratchDir dir;
  const std::string text = random_encoded_text(LogEncoding::EUCJP, 6, 300000);
  write_bytes(dir.file("log"), text);
  Hooks done;
  const Spooled s = spool_of(dir.file("log"), LogEncoding::EUCJP, parts_of(4096), &done);
  EXPECT_EQ(s.result, InputOpen::OPENED);
  EXPECT_EQ(s.progress, s.text.size());
  EXPECT_EQ(s.text, iconv_convert(LogEncoding::EUCJP, text));
  Hooks stop{.abandon_at = 1};
  EXPECT_EQ(spool_of(dir.file("log"), LogEncoding::EUCJP, parts_of(4096), &stop).result,
            InputOpen::ABANDONED);
}

// The bench logs' other encodings (bench/encodings names their directory in
// TANLOG_BENCH_ENCODINGS; skipped without it) convert in parts on this machine's threads
// as the iconv conversion converts them.
TEST(SplitConversion, TheBenchLogsConvertAsIconvConvertsThem) {
  const char* dir = std::getenv("TANLOG_BENCH_ENCODINGS");
  if (!dir || !*dir) GTEST_SKIP() << "TANLOG_BENCH_ENCODINGS names no directory";
  const struct {
    const char* name;
    LogEncoding from;
  } logs[] = {{"nifty_big_utf8.log", LogEncoding::UTF8},
              {"nifty_big_eucjp.log", LogEncoding::EUCJP},
              {"nifty_big_jis.log", LogEncoding::JIS}};
  for (const auto& log : logs) {
    const std::string path = std::string(dir) + "/" + log.name;
    const Spooled s = spool_of(path, log.from, machine_conversion_split());
    ASSERT_EQ(s.result, InputOpen::OPENED) << path;
    IconvTranscoder model(log.from);
    OpenFile in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::string piece(1 << 20, '\0'), expected;
    for (ssize_t got; (got = ::read(in.fd, piece.data(), piece.size())) > 0;)
      model.convert(std::string_view(piece).substr(0, static_cast<size_t>(got)), false, expected);
    model.convert({}, true, expected);
    EXPECT_EQ(first_difference(expected, s.text), "") << path;
    EXPECT_EQ(s.replaced, model.replaced()) << path;
  }
}

}  // namespace
