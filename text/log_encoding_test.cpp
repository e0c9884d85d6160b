#include "text/log_encoding.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <string>

#include "tests/test_support.h"
#include "text/sjis.h"

namespace {

std::string sj(const char* utf8) { return utf8_to_sjis(utf8); }

// Text in each encoding, written out by hand so that the guess is checked against bytes
// made without the converter under test.
const std::string HIRAGANA_UTF8 = "00001 \xe3\x81\x82\xe3\x81\x84\xe3\x81\x86 title\r\n";
const std::string HIRAGANA_EUC = "00001 \xa4\xa2\xa4\xa4\xa4\xa6 title\r\n";
const std::string HIRAGANA_JIS = "00001 \x1b$B$\"$$$&\x1b(B title\r\n";
// Every byte of 80h and above.
const std::string HIGH_BYTES = [] {
  std::string s;
  for (int b = 0x80; b < 0x100; ++b) s += static_cast<char>(b);
  return s;
}();
const std::string EUC_PAIRING_AS_SJIS = "00001 \xb6\xad\xb3\xa6\xa4\xce\xc2\xea\xcc\xbe\r\n";

TEST(LogEncoding, GuessFromTheBytes) {
  struct Case {
    const char* what;
    std::string sample;
    LogEncoding expected;
  } cases[] = {
      {"ordinary Shift-JIS", sj("00001 あいう 漢字の件名、カタカナ。\r\n本文です\r\n"),
       LogEncoding::SJIS},
      {"Shift-JIS kanji that lead with E0h-EFh", sj("00001 漢字\r\n猫犬鳥\r\n"), LogEncoding::SJIS},
      {"Shift-JIS half-width katakana only", "\xb1\xb2\xb3\xb4\xca\xde\xaf\xcc\xa7\r\n",
       LogEncoding::SJIS},
      {"ASCII", "00001 plain text\r\n", LogEncoding::SJIS},
      {"empty", "", LogEncoding::SJIS},
      {"UTF-8", HIRAGANA_UTF8, LogEncoding::UTF8},
      {"UTF-8 with a mark",
       "\xef\xbb\xbf"
       "abc\r\n",
       LogEncoding::UTF8},
      {"UTF-8 cut inside a character", HIRAGANA_UTF8 + "\xe3\x81", LogEncoding::UTF8},
      {"EUC-JP", HIRAGANA_EUC, LogEncoding::EUCJP},
      {"EUC-JP half-width katakana", "\x8e\xb1\x8e\xb2 " + HIRAGANA_EUC, LogEncoding::EUCJP},
      // 境界の題名: as Shift-JIS half-width katakana and EAh BEh, a pair CP932 leaves
      // undefined.
      {"EUC-JP that reads as Shift-JIS byte pairs", EUC_PAIRING_AS_SJIS, LogEncoding::EUCJP},
      {"ISO-2022-JP", HIRAGANA_JIS, LogEncoding::JIS},
      {"an ESC sequence of a terminal in Shift-JIS", sj("\x1b[1mあ\x1b[m\r\n"), LogEncoding::SJIS},
      {"broken UTF-8 after good", HIRAGANA_UTF8 + "\x82\xa0", LogEncoding::SJIS},
      // Long runs of ASCII are passed over eight bytes at a time: what follows still tells.
      {"a JIS designation after a long ASCII run", std::string(1001, 'a') + HIRAGANA_JIS,
       LogEncoding::JIS},
      {"UTF-8 after a long ASCII run", std::string(1003, 'a') + HIRAGANA_UTF8, LogEncoding::UTF8},
  };
  for (const Case& c : cases) EXPECT_EQ(guess_log_encoding(c.sample), c.expected) << c.what;
}

// The guess of a file, which reads the first 64 KiB of its sample first and the rest
// only when they do not settle it, is the guess of the whole megabyte from its first byte
// that is no ASCII character: the bytes that tell lie before the prefix's end, at it, far
// past it, or past megabytes of ASCII.
TEST(LogEncoding, TheGuessOfAFileIsTheGuessOfTheMegabyteFromItsFirstNonAscii) {
  const std::string sjis = sj("00001 あいう 漢字の件名\r\n");
  const auto filled = [](const std::string& line, size_t size) {
    std::string s;
    while (s.size() < size) s += line;
    return s;
  };
  const std::string ascii = filled("00001 plain text\r\n", ENCODING_PREFIX_SIZE);
  const std::string megabytes = filled("00001 plain text\r\n", 3 * ENCODING_SAMPLE_SIZE + 5);
  struct Case {
    const char* what;
    std::string bytes;
    LogEncoding expected;
  } cases[] = {
      {"Shift-JIS from the start", filled(sjis, 3 * ENCODING_PREFIX_SIZE), LogEncoding::SJIS},
      {"ASCII, then EUC-JP", ascii + filled(HIRAGANA_EUC, 200000), LogEncoding::EUCJP},
      {"ASCII, then UTF-8", ascii + filled(HIRAGANA_UTF8, 200000), LogEncoding::UTF8},
      {"ASCII, then JIS", ascii + filled(HIRAGANA_JIS, 200000), LogEncoding::JIS},
      {"EUC-JP, then Shift-JIS", filled(HIRAGANA_EUC, 80000) + filled(sjis, 80000),
       LogEncoding::SJIS},
      {"UTF-8, then broken", filled(HIRAGANA_UTF8, 100000) + "\x82\xa0\r\n", LogEncoding::SJIS},
      {"Shift-JIS cut at the prefix's end", std::string(ENCODING_PREFIX_SIZE - 1, 'a') + sjis,
       LogEncoding::SJIS},
      {"megabytes of ASCII, then UTF-8", megabytes + HIRAGANA_UTF8, LogEncoding::UTF8},
      {"megabytes of ASCII, then EUC-JP", megabytes + filled(EUC_PAIRING_AS_SJIS, 100000),
       LogEncoding::EUCJP},
      {"megabytes of ASCII, then JIS", megabytes + HIRAGANA_JIS, LogEncoding::JIS},
      {"megabytes of ASCII, then Shift-JIS", megabytes + filled(sjis, 100000), LogEncoding::SJIS},
      {"megabytes of ASCII", megabytes, LogEncoding::SJIS},
      {"short", sjis, LogEncoding::SJIS},
      {"empty", "", LogEncoding::SJIS},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    write_bytes(dir.file("log"), c.bytes);
    const size_t first = c.bytes.find_first_of(std::string("\x1b") + HIGH_BYTES);
    const LogEncoding from_there = guess_log_encoding(
        first == std::string::npos ? ""
                                   : std::string_view(c.bytes).substr(first, ENCODING_SAMPLE_SIZE));
    EXPECT_EQ(from_there, c.expected) << c.what;
    EXPECT_EQ(guess_file_encoding(dir.file("log")), c.expected) << c.what;
  }
  EXPECT_TRUE(prefix_settles_sjis(sjis.substr(0, sjis.size() - 1) + "\n"));
  EXPECT_FALSE(prefix_settles_sjis("plain\n"));
  EXPECT_FALSE(prefix_settles_sjis(HIRAGANA_EUC.substr(0, HIRAGANA_EUC.size() - 1) + "\n"));
  EXPECT_FALSE(prefix_settles_sjis(sj("あ")));  // no LF at its end
}

// The first byte that tells is looked for up to ENCODING_SEARCH_LIMIT into a file: UTF-8
// that begins just before it is found, UTF-8 that begins at it is not (files of zero
// bytes, which are ASCII, with the text written at the place: sparse, so nothing big is
// written).
TEST(LogEncoding, TheFirstNonAsciiIsLookedForUpToTheLimit) {
  ScratchDir dir;
  const struct {
    size_t at;
    LogEncoding expected;
  } cases[] = {
      {ENCODING_SEARCH_LIMIT - HIRAGANA_UTF8.size(), LogEncoding::UTF8},
      {ENCODING_SEARCH_LIMIT - 1, LogEncoding::UTF8},
      {ENCODING_SEARCH_LIMIT, LogEncoding::SJIS},
  };
  for (const auto& c : cases) {
    const std::string path = dir.file("sparse.log");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // The text less its first byte (a space) so that its first character is where asked.
    const std::string text = HIRAGANA_UTF8.substr(6);
    ASSERT_EQ(::pwrite(fd, text.data(), text.size(), static_cast<off_t>(c.at)),
              static_cast<ssize_t>(text.size()));
    ::close(fd);
    EXPECT_EQ(guess_file_encoding(path), c.expected) << c.at;
  }
}

TEST(LogEncoding, NamesOfTheOption) {
  struct Case {
    const char* name;
    bool known;
    LogEncoding encoding;
  } cases[] = {
      {"auto", true, LogEncoding::AUTO},       {"SJIS", true, LogEncoding::SJIS},
      {"utf8", true, LogEncoding::UTF8},       {"UTF-8", true, LogEncoding::UTF8},
      {"eucjp", true, LogEncoding::EUCJP},     {"jis", true, LogEncoding::JIS},
      {"iso-2022-jp", true, LogEncoding::JIS}, {"latin1", false, LogEncoding::AUTO},
      {"", false, LogEncoding::AUTO},
  };
  for (const Case& c : cases) {
    LogEncoding e = LogEncoding::AUTO;
    EXPECT_EQ(parse_log_encoding(c.name, e), c.known) << c.name;
    // On an unknown name parse_log_encoding leaves its output alone, so there is no encoding to
    // compare.
    if (c.known) {
      EXPECT_EQ(e, c.encoding) << c.name;
    }
  }
}

}  // namespace
