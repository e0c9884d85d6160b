/*
 * Checks the decimal writers against std::to_string, and the output by comparing what reaches a
 * scratch file with a string built separately. Most output tests hand a fill function to
 * written(), which runs it on a fresh BatchOutput, finishes it and reads the file back. As fill is
 * a plain function pointer, those lambdas capture nothing and share their texts through static
 * strings.
 */
#include "shell/batch_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>

#include "tests/test_support.h"
#include "text/sjis.h"

namespace {

std::string decimal(uint64_t n) {
  // More than the 24 bytes write_decimal() needs, as it stores whole groups of eight.
  char buf[32];
  return std::string(buf, write_decimal(buf, n));
}

TEST(BatchRows, DecimalNumbers) {
  // Every length at its edges, the 32-bit edge, the largest numbers.
  std::vector<uint64_t> edges = {
      0, 1, UINT32_MAX, uint64_t{UINT32_MAX} + 1, UINT64_MAX, UINT64_MAX - 1};
  // The bound keeps p * 10 from overflowing: the last p is 10^18, which gives the edges around
  // 10^19.
  for (uint64_t p = 1; p <= UINT64_MAX / 10; p *= 10) {
    edges.push_back(p * 10 - 1);
    edges.push_back(p * 10);
    edges.push_back(p * 10 + 1);
  }
  for (uint64_t n : edges) {
    EXPECT_EQ(decimal(n), std::to_string(n)) << n;
    EXPECT_EQ(decimal_length(n), std::to_string(n).size()) << n;
  }
  std::mt19937_64 rng(5);
  for (int i = 0; i < 100000; ++i) {
    // The random shift spreads the lengths; unshifted values would nearly all have 19 or 20
    // digits.
    const uint64_t n = rng() >> (rng() % 64);
    ASSERT_EQ(decimal(n), std::to_string(n)) << n;
  }
}

TEST(BatchRows, DigitsAfterTheNumberAreLeftAsTheNextWriterFindsThem) {
  char buf[40];
  std::memset(buf, 'x', sizeof buf);
  // Stores eight bytes, the 7 and seven left over; the tab and the next number must overwrite
  // those they reach.
  char* o = write_decimal(buf, 7);
  *o++ = '\t';
  o = write_decimal(o, 123456789012);
  *o++ = '\n';
  EXPECT_EQ(std::string(buf, o), "7\t123456789012\n");
}

// What the output writes to a file, through rows and lines.
std::string written(bool raw, void (*fill)(BatchOutput&)) {
  ScratchDir dir;
  const std::string path = dir.file("out");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_GE(fd, 0);
  {
    BatchOutput out(fd, raw);
    fill(out);
    // Has to run before the file is read, as the last partial block is written only here.
    EXPECT_TRUE(out.finish());
  }
  ::close(fd);
  return read_bytes(path);
}

TEST(BatchRows, RowsAndLinesInUtf8OrRaw) {
  const std::string kanji = utf8_to_sjis("漢字のタイトル");
  static std::string s_text;
  s_text = kanji;
  const auto fill = [](BatchOutput& out) {
    // At over 20 bytes a row this makes more than 2 MB, so the buffer passes BLOCK and is written
    // out several times.
    for (uint64_t i = 0; i < 100000; ++i) {
      char* o = write_decimal(out.begin_row(), i);
      *o++ = '\t';
      o = out.text(o, s_text);
      *o++ = '\n';
      out.end_row(o);
    }
    out.line(s_text);
    out.line("");
  };
  std::string expect_utf8, expect_raw;
  for (uint64_t i = 0; i < 100000; ++i) {
    expect_utf8 += std::to_string(i) + "\t漢字のタイトル\n";
    expect_raw += std::to_string(i) + "\t" + kanji + "\n";
  }
  expect_utf8 += "漢字のタイトル\n\n";
  expect_raw += kanji + "\n\n";
  // Compared inside EXPECT_TRUE, so a mismatch does not print megabytes of text.
  EXPECT_TRUE(written(false, fill) == expect_utf8);
  EXPECT_TRUE(written(true, fill) == expect_raw);
}

// Bytes made elsewhere come after the rows before them and before those after, however
// many there are: a few, about a block, and more than the buffer holds.
TEST(BatchRows, FinishedBytesKeepTheirPlace) {
  static std::string s_expected;
  // The string is static and fill appends to it, so a repeated run in the same process must start
  // empty.
  s_expected.clear();
  const auto fill = [](BatchOutput& out) {
    std::mt19937 random(5);
    for (int k = 0; k < 60; ++k) {
      // BLOCK - 3 can still be copied into the buffer after a flush, while the largest size never
      // fits and is written directly.
      const size_t sizes[] = {0, 7, BatchOutput::BLOCK - 3, BatchOutput::BLOCK,
                              3 * BatchOutput::BLOCK + 11};
      const std::string bytes(sizes[random() % 5], static_cast<char>('a' + k % 26));
      out.bytes(bytes);
      char* o = write_decimal(out.begin_row(), static_cast<uint64_t>(k));
      *o++ = '\n';
      out.end_row(o);
      s_expected += bytes + std::to_string(k) + "\n";
    }
  };
  // s_expected is filled during written() and compared by reference afterwards, so it is complete
  // by then.
  EXPECT_TRUE(written(false, fill) == s_expected);
}

TEST(BatchRows, LinesLongerThanARow) {
  static std::string s_long;
  s_long.clear();
  // Each three steps add 4 bytes in Shift-JIS but 5 in UTF-8. The 12288 bytes become 15360, and
  // the first cut at 4096 falls inside a three-byte character.
  for (int i = 0; s_long.size() < 3 * BatchOutput::ROW_ROOM; ++i)
    s_long += utf8_to_sjis(i % 3 == 0 ? "あ" : "b");
  const auto fill = [](BatchOutput& out) {
    out.line(s_long);
    // Exactly TEXT_MAX bytes, the longest text that still takes the short path; 1024 is a multiple
    // of 4, so no character is cut.
    out.line(s_long.substr(0, BatchOutput::TEXT_MAX));
  };
  EXPECT_EQ(written(false, fill), sjis_to_utf8(s_long) + "\n" +
                                      sjis_to_utf8(s_long.substr(0, BatchOutput::TEXT_MAX)) + "\n");
  EXPECT_EQ(written(true, fill), s_long + "\n" + s_long.substr(0, BatchOutput::TEXT_MAX) + "\n");
}

TEST(BatchRows, ControlBytesBecomeSpaces) {
  // A title field: below 20h always, DEL only without raw. A display line: both without
  // raw, nothing with it. A long line as a short one.
  static const std::string s_text = std::string("a\x01\tb\x7F\x1B[2J") + utf8_to_sjis("漢");
  static const std::string s_long = s_text + std::string(2 * BatchOutput::TEXT_MAX, 'x');
  const auto fill = [](BatchOutput& out) {
    // field() may change its text in place, so it gets a copy and s_text stays whole for the lines
    // below.
    std::string field = s_text;
    // The room equals the 11 bytes of the text, so no step of 16 fits and the byte loop does the
    // work; line() offers TEXT_MAX instead.
    char* o = out.field(out.begin_row(), field.data(), field.size(), field.size());
    *o++ = '\n';
    out.end_row(o);
    out.line(s_text);
    out.line(s_long);
  };
  const std::string tail(2 * BatchOutput::TEXT_MAX, 'x');
  EXPECT_EQ(written(false, fill), "a  b  [2J漢\na  b  [2J漢\na  b  [2J漢" + tail + "\n");
  EXPECT_EQ(written(true, fill),
            "a  b\x7F [2J" + utf8_to_sjis("漢") + "\n" + s_text + "\n" + s_long + "\n");
}

TEST(BatchRows, AFullDeviceIsReported) {
  const int fd = ::open("/dev/full", O_WRONLY);
  if (fd < 0) GTEST_SKIP() << "no /dev/full";
  BatchOutput out(fd, true);
  // These 25000 bytes stay below BLOCK, so the first write, and with it the failure, comes in
  // finish().
  for (int i = 0; i < 1000; ++i) out.line("a line that goes nowhere");
  // Cleared so that the ENOSPC seen below must have been set by finish().
  errno = 0;
  EXPECT_FALSE(out.finish());
  EXPECT_EQ(errno, ENOSPC);
  ::close(fd);
}

}  // namespace
