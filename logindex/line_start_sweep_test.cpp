/*
 * Holds sweep_line_starts to a plain byte-by-byte model of its contract, for each kind of wanted
 * start and each of the three widths. A block goes through the model and then through the sweep,
 * and both results are brought to one form, so that they compare field by field. The model asks
 * start_is_wanted which starts count, so the sweep and that function are held to the same answer.
 * The blocks are random from fixed seeds or laid out around 64-byte chunk edges and the 510-byte
 * limit.
 */
#include "logindex/line_start_sweep.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

struct Sweep {
  size_t size = 0;
  bool end_marker = false;
  bool has_zero = false;
  size_t line_feeds = 0;
  size_t last_line_start = 0;
  std::vector<uint64_t> starts;  // start, end (for whole lines), LFs before, packed
  std::vector<uint64_t> long_lines;
  bool operator==(const Sweep&) const = default;
};

// Each number gets 20 bits, enough for the largest block's 65536, so the fields cannot run into
// each other and equal packed values mean three equal numbers.
uint64_t pack(size_t a, size_t b, size_t c) { return uint64_t{a} << 40 | uint64_t{b} << 20 | c; }

// The contract byte by byte, from the bytes alone.
Sweep model(const std::string& block, WantedStarts wanted) {
  Sweep m;
  const size_t n = block.size();
  // Without a 1Ah, find gives npos, which is larger than any n, so the minimum is the whole block.
  m.size = std::min(block.find('\x1A'), n);
  m.end_marker = m.size < n;
  m.has_zero = block.substr(0, m.size).find('\0') != std::string::npos;
  size_t line_start = 0;
  std::vector<size_t> feeds;
  for (size_t k = 0; k < m.size; ++k) {
    if (block[k] != '\n') continue;
    if (k - line_start >= 510) m.long_lines.push_back(pack(line_start, k, feeds.size()));
    feeds.push_back(k);
    line_start = k + 1;
  }
  m.line_feeds = feeds.size();
  m.last_line_start = feeds.empty() ? 0 : feeds.back() + 1;
  size_t before = 0;
  // An LF in the last place leaves last_line_start equal to size, and no start is listed there.
  // For "a\nb" the starts are 0 (end 1, no LF before) and 2 (end unknown, one LF before).
  for (size_t s = 0; s < m.size; ++s) {
    if (s > 0 && block[s - 1] != '\n') continue;
    if (s > 0) ++before;
    if (!start_is_wanted(block.data(), s, n, wanted)) continue;
    // Only a whole line's end is known.
    const size_t end = s < m.last_line_start ? block.find('\n', s) : 0;
    m.starts.push_back(pack(s, end, before));
  }
  return m;
}

Sweep run(const std::string& block, WantedStarts wanted, SweepWidth width) {
  // Exactly the room the contract asks for, no more. A long line takes at least 511 bytes with its
  // LF, so n / 510 + 1 entries suffice.
  std::vector<LineStart> starts(block.size() + 1);
  std::vector<LongLine> long_lines(block.size() / 510 + 1);
  BlockSweep b{.starts = starts.data(), .long_lines = long_lines.data()};
  sweep_line_starts(block.data(), block.size(), wanted, width, b);
  Sweep got;
  got.size = b.size;
  got.end_marker = b.end_marker;
  got.has_zero = b.has_zero;
  got.line_feeds = b.line_feeds;
  got.last_line_start = b.last_line_start;
  for (size_t i = 0; i < b.start_count; ++i) {
    const LineStart& s = starts[i];
    // The contract leaves the end of an unfinished last line unknown, so it becomes 0 here, as in
    // the model, whatever the sweep left there.
    got.starts.push_back(pack(s.start, s.start < b.last_line_start ? s.end : 0, s.feeds_before));
  }
  for (size_t i = 0; i < b.long_count; ++i)
    got.long_lines.push_back(
        pack(long_lines[i].start, long_lines[i].end, long_lines[i].feeds_before));
  return got;
}

// A kind added to WantedStarts is tested only once it is listed here.
constexpr WantedStarts ALL_WANTED[] = {WantedStarts::EVERY,  WantedStarts::DIGIT,
                                       WantedStarts::ABCNET, WantedStarts::SUBJECT,
                                       WantedStarts::TILDE,  WantedStarts::KZ};

void expect_as_model(const std::string& block, const std::string& what) {
  for (WantedStarts w : ALL_WANTED) {
    const Sweep expected = model(block, w);
    for (SweepWidth width : {SweepWidth::WIDEST, SweepWidth::AVX2, SweepWidth::SCALAR}) {
      const Sweep got = run(block, w, width);
      ASSERT_EQ(got.size, expected.size) << what;
      ASSERT_EQ(got.end_marker, expected.end_marker) << what;
      ASSERT_EQ(got.has_zero, expected.has_zero) << what;
      ASSERT_EQ(got.line_feeds, expected.line_feeds) << what;
      ASSERT_EQ(got.last_line_start, expected.last_line_start) << what;
      ASSERT_EQ(got.long_lines, expected.long_lines) << what;
      // The sizes must agree first, since the loop below indexes both lists by the length of one.
      ASSERT_EQ(got.starts.size(), expected.starts.size()) << what << ", wanted " << int(w);
      for (size_t i = 0; i < got.starts.size(); ++i)
        ASSERT_EQ(got.starts[i], expected.starts[i])
            << what << ", wanted " << int(w) << ", width " << int(width) << ", start " << i;
    }
  }
}

// Random lines whose first bytes (and bytes 80) take every value, among line ends,
// zeros, 1Ah, the bytes each kind wants, and lines long enough to be cut.
std::string random_block(std::mt19937& rng, size_t size, bool markers) {
  std::string b;
  unsigned first = 0;
  while (b.size() < size) {
    b += static_cast<char>(first++ % 256);  // every first-byte value in turn
    const unsigned shape = rng() % 16;
    // One line in 16 gets 500 to 1099 bytes, around the 510 limit; three in 16 get 60 to 259,
    // around byte 80; the others stay under 60.
    size_t length = shape == 0 ? 500 + rng() % 600 : shape < 4 ? 60 + rng() % 200 : rng() % 60;
    for (size_t k = 0; k < length && b.size() < size; ++k) {
      const unsigned r = rng() % 64;
      char c = static_cast<char>(rng());
      if (r == 0) c = '\0';
      if (r == 1 && markers && rng() % 64 == 0) c = '\x1A';
      if (r == 2) c = '\r';
      if (r == 3) c = '~';
      // A chance LF would cut the line short of the length chosen above.
      if (c == '\n') c = 'x';
      b += c;
    }
    if (b.size() < size) b += '\n';
  }
  b.resize(size);
  return b;
}

TEST(LineStartSweep, RandomBlocksOfEveryFirstByteMatchTheModel) {
  std::mt19937 rng(2024);
  // The sizes lie around chunk edges: place 63, the last of the first chunk, has its byte 80 at
  // 143, which is in the block from size 144 on.
  const size_t sizes[] = {0, 1, 63, 64, 65, 143, 144, 145, 200, 1000, 4096, 65535, 65536};
  for (size_t size : sizes) {
    for (int round = 0; round < 6; ++round)
      expect_as_model(random_block(rng, size, round % 2 == 1),
                      "size " + std::to_string(size) + " round " + std::to_string(round));
  }
}

TEST(LineStartSweep, EveryLineFeedAtEveryLengthAndAlignment) {
  std::mt19937 rng(7);
  std::string bytes(700, ' ');
  for (char& c : bytes) c = rng() % 5 == 0 ? '\n' : static_cast<char>(rng() % 0x19 + 0x40);
  for (size_t start = 0; start < 64; ++start)
    for (size_t n = 0; start + n <= bytes.size(); n += 1 + n / 8)
      expect_as_model(bytes.substr(start, n), std::to_string(start) + " " + std::to_string(n));
  // A block of line feeds only, and one without any: every place, and one long line.
  expect_as_model(std::string(65536, '\n'), "all LF");
  expect_as_model(std::string(65536, '7'), "no LF");
  std::string lines(65536, '5');
  // The LF at 509 ends a line one byte under the limit, which must stay out of long_lines.
  for (size_t k = 509; k < lines.size(); k += 511 + k % 3) lines[k] = '\n';
  expect_as_model(lines, "lines around 510 bytes");
  // A line of exactly 510 bytes before its LF (and of 509 and a CR), beginning at every
  // place of a chunk: the fewest chunks without an LF a long line can hold.
  for (size_t at = 0; at < 64; ++at) {
    // The CR counts as a byte of the line, so both forms are long.
    for (const std::string& line : {std::string(510, 'a'), std::string(509, 'a') + "\r"}) {
      // With at = 1 the LFs stand at 0 and 511, in chunks 0 and 7, leaving just six chunks without
      // one.
      std::string b = at == 0 ? "" : std::string(at - 1, 'x') + "\n";
      b += line + "\n" + std::string(300, 'y');
      expect_as_model(b, "long line at " + std::to_string(at));
    }
  }
}

TEST(LineStartSweep, OneAhAndZeroAtEveryPlaceOfAChunk) {
  std::string base;
  while (base.size() < 600) base += "12345 line\n~tilde\nSubject\n\"\x3B\n\x07\n";
  for (size_t at = 0; at < 300; ++at) {
    std::string marked = base;
    marked[at] = '\x1A';
    expect_as_model(marked, "1Ah at " + std::to_string(at));
    // A zero does not cut the block, but over an LF, as at place 10, it joins two lines and the
    // "~" start at 11 goes.
    std::string zeroed = base;
    zeroed[at] = '\0';
    expect_as_model(zeroed, "zero at " + std::to_string(at));
  }
}

}  // namespace
