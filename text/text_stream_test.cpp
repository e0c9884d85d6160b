/*
 * Exercises TextStream on real files in scratch directories: raw bytes are put on disk, a stream
 * reads or writes them, and both the text and the raw offset from tell() are compared with
 * worked-out values. The reading tests go from whole lines to seeks, bounds, the in-place window
 * and a changed buffer size, with file sizes chosen around the 64 KiB buffer so that refills
 * happen at known offsets. The last test runs tables of steps on one stream per case, where each
 * step starts from the buffer, bound and end marker the earlier ones left. Sizes, offsets and
 * expected strings depend on each other, so changing one means recalculating the rest.
 */
#include "text/text_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

// One result of read_line() with the raw offset it began at. The offset counts stored bytes, so it
// runs ahead of the text length wherever a CR LF became one LF.
struct Line {
  uint64_t offset;
  std::string text;
};

// Reads the file to its end through a buffer of `size` bytes, so one entry holds at most size - 1
// bytes and a long line gives several entries. If the open fails, read_line() returns 0 at once
// and the result is empty.
std::vector<Line> read_lines(const std::string& path, size_t size) {
  TextStream s;
  EXPECT_TRUE(s.open(path, StreamMode::Read));
  std::vector<Line> lines;
  std::vector<char> buf(size);
  for (;;) {
    // Must be taken before the read, since read_line() moves tell() past the line.
    uint64_t at = s.tell();
    size_t n = s.read_line(buf.data(), size);
    if (n == 0) break;
    // Built from the count rather than as a C string, so NUL bytes inside the line survive.
    lines.push_back({at, std::string(buf.data(), n)});
  }
  return lines;
}

// Small sizes aim at the CR LF branches of read_line(). With size 4 there is room for 3 bytes:
// "ab\r\nd" first copies "ab" and holds the CR back, then sees the LF behind it and stores a
// single LF in the last place, leaving tell() at 4. "abc\r\nd" is full after "abc", so the pair
// becomes a line of its own at offset 3.
TEST(TextStream, ReadsLinesWithRawOffsets) {
  struct Case {
    const char* name;
    std::string bytes;
    size_t size;
    std::vector<Line> want;
  } cases[] = {
      {"crlf", "ab\r\ncd\r\n", 511, {{0, "ab\n"}, {4, "cd\n"}}},
      {"lf only", "ab\ncd", 511, {{0, "ab\n"}, {3, "cd"}}},
      {"lone cr stays", "a\rb\r\n\r", 511, {{0, "a\rb\n"}, {5, "\r"}}},
      {"1Ah ends the file",
       "ab\r\nc\x1A"
       "d\r\n",
       511,
       {{0, "ab\n"}, {4, "c"}}},
      {"1Ah first",
       "\x1A"
       "ab\r\n",
       511,
       {}},
      {"pieces of size-1 bytes", "abcdefg\r\n", 4, {{0, "abc"}, {3, "def"}, {6, "g\n"}}},
      {"cr lf split by the limit", "abc\r\nd", 4, {{0, "abc"}, {3, "\n"}, {5, "d"}}},
      {"cr lf on the last byte of room", "ab\r\nd", 4, {{0, "ab\n"}, {4, "d"}}},
      {"nul bytes kept", std::string("a\0b\n", 4), 511, {{0, std::string("a\0b\n", 4)}}},
      {"empty", "", 511, {}},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    write_bytes(dir.file("f"), c.bytes);
    std::vector<Line> got = read_lines(dir.file("f"), c.size);
    // An assertion that ends the test, because the loop below indexes want by the positions of
    // got.
    ASSERT_EQ(got.size(), c.want.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].offset, c.want[i].offset) << c.name << " line " << i;
      EXPECT_EQ(got[i].text, c.want[i].text) << c.name << " line " << i;
    }
  }
}

TEST(TextStream, CrLfAcrossTheBufferEdge) {
  // Put a CR LF pair exactly across the 64 KiB read buffer's end.
  ScratchDir dir;
  // Offsets 0 to 65534 are x, so the CR at 65535 is the last byte of the first full buffer and the
  // LF at 65536 comes only with the next fill(). read_line() has to keep the CR until it has seen
  // that byte.
  std::string bytes(65535, 'x');
  bytes += "\r\nnext\r\n";
  write_bytes(dir.file("f"), bytes);
  std::vector<Line> got = read_lines(dir.file("f"), 511);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().text, "next\n");
  EXPECT_EQ(got.back().offset, 65537u);
  // The long line comes in pieces of 510 bytes: 128 pieces make 65280, and the remaining 255 bytes
  // end with the LF made from the split pair.
  EXPECT_EQ(got[got.size() - 2].text, std::string(65535 % 510, 'x') + "\n");
}

TEST(TextStream, NothingAfterTheEndMarkerEvenAfterASeekPastIt) {
  ScratchDir dir;
  // The 1Ah stands at offset 5 and the LF before "last" at 100007. The file is larger than one
  // buffer, so the far seeks land on bytes that were never read.
  write_bytes(dir.file("f"), "ab\r\nc\x1A" + std::string(100000, 'x') + "\r\nlast\r\n");
  TextStream s;
  ASSERT_TRUE(s.open(dir.file("f"), StreamMode::Read));
  char buf[511];
  ASSERT_EQ(s.read_line(buf, sizeof buf), 3u);
  ASSERT_EQ(s.read_line(buf, sizeof buf), 1u);
  EXPECT_EQ(s.read_line(buf, sizeof buf), 0u);
  // Every offset here is past the marker at 5. The seek succeeds, but fill() compares its next
  // offset with stop() and returns before reading, so the result is an end and not an error.
  for (uint64_t past : {7u, 6u, 60000u, 100007u}) {
    ASSERT_TRUE(s.seek(past));
    EXPECT_EQ(s.read_line(buf, sizeof buf), 0u) << past;
    EXPECT_FALSE(s.error());
  }
  ASSERT_TRUE(s.seek(4));
  // Reading before the marker still works: stop() is 5 and the position 4, so fill() asks the file
  // for just one byte.
  EXPECT_EQ(s.read_line(buf, sizeof buf), 1u);
  EXPECT_STREQ(buf, "c");
  // Reopened, the stream starts afresh.
  ASSERT_TRUE(s.open(dir.file("f"), StreamMode::Read));
  ASSERT_EQ(s.read_line(buf, sizeof buf), 3u);
  EXPECT_STREQ(buf, "ab\n");
}

TEST(TextStream, SeekReturnsToALine) {
  ScratchDir dir;
  std::string bytes;
  // About 229 KB in all, several buffers' worth, so that seeks between distant lines have to drop
  // the buffer.
  for (int i = 0; i < 20000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  write_bytes(dir.file("f"), bytes);
  std::vector<Line> lines = read_lines(dir.file("f"), 511);
  ASSERT_EQ(lines.size(), 20000u);
  TextStream s;
  ASSERT_TRUE(s.open(dir.file("f"), StreamMode::Read));
  char buf[511];
  // The order mixes jumps: far ahead, back to the start, far ahead again, then the line right
  // after the one just read, which is still buffered, and back once more.
  for (size_t i : {19999u, 0u, 12345u, 12346u, 7u}) {
    ASSERT_TRUE(s.seek(lines[i].offset));
    ASSERT_GT(s.read_line(buf, sizeof buf), 0u);
    EXPECT_EQ(std::string(buf), lines[i].text);
  }
}

TEST(TextStream, WritesCrLfAndRefusesWhatItMust) {
  ScratchDir dir;
  {
    TextStream s;
    ASSERT_TRUE(s.open(dir.file("w"), StreamMode::Write));
    // The writer puts a CR before each LF without looking at what precedes it, so text that
    // already has CR LF comes out as CR CR LF.
    EXPECT_TRUE(s.write("a\nb\r\n"));
    EXPECT_TRUE(s.close());
  }
  EXPECT_EQ(read_bytes(dir.file("w")), "a\r\nb\r\r\n");
  {
    TextStream s;
    ASSERT_TRUE(s.open(dir.file("w"), StreamMode::Append));
    // No close() here: the stream's destructor at the end of the block flushes the text, and the
    // comparison below needs that to have happened.
    EXPECT_TRUE(s.write("c\n"));
  }
  EXPECT_EQ(read_bytes(dir.file("w")), "a\r\nb\r\r\nc\r\n");

  TextStream s;
  EXPECT_FALSE(s.open(dir.file("w"), StreamMode::CreateNew));  // exists
  EXPECT_FALSE(s.open(dir.file("missing"), StreamMode::Read));
  // open() looks at the path with stat first and refuses a directory before any descriptor exists.
  EXPECT_FALSE(s.open(dir.path(), StreamMode::Read));  // a directory
  EXPECT_TRUE(s.open(dir.file("new"), StreamMode::CreateNew));
}

TEST(TextStream, WritesToADescriptorWhereItStands) {
  ScratchDir dir;
  write_bytes(dir.file("w"), "head-tail");
  const int fd = open(dir.file("w").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Offset 5 is the "t" of "tail". The three bytes "x\r\n" replace "tai" and the final "l" stays,
  // which shows that the file is neither truncated nor written from its start.
  ASSERT_EQ(lseek(fd, 5, SEEK_SET), 5);
  TextStream s;
  ASSERT_TRUE(s.write_to_descriptor(fd));
  EXPECT_TRUE(s.write("x\n"));
  EXPECT_TRUE(s.close());
  EXPECT_EQ(read_bytes(dir.file("w")), "head-x\r\nl");
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // closed with the stream
}

TEST(TextStream, ReadRawIgnoresTextMode) {
  ScratchDir dir;
  // The literal is in two parts because a hex escape takes in all hex digits that follow, and "b"
  // is one.
  write_bytes(dir.file("f"),
              "a\r\n\x1A"
              "b");
  TextStream s;
  ASSERT_TRUE(s.open(dir.file("f"), StreamMode::Read));
  char buf[16];
  // Nothing is buffered yet, so read_raw() goes straight to the file, and its loop ends when a
  // read returns 0 after the 5 bytes.
  ASSERT_EQ(s.read_raw(buf, sizeof buf), 5u);
  EXPECT_EQ(std::string(buf, 5),
            "a\r\n\x1A"
            "b");
}

TEST(TextStream, ABoundedSeekReadsNothingPastItsEnd) {
  ScratchDir dir;
  const std::string path = dir.file("f");
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  write_bytes(path, bytes);
  TextStream s;
  ASSERT_TRUE(s.open(path, StreamMode::Read));
  char buf[512];
  // Far away: a fresh read, cut at the end as if the file ended there.
  const uint64_t at = bytes.find("line 15000");
  ASSERT_TRUE(s.seek(at, at + 8));
  EXPECT_EQ(s.read_line(buf, sizeof buf), 8u);
  EXPECT_STREQ(buf, "line 150");
  EXPECT_EQ(s.read_line(buf, sizeof buf), 0u);
  EXPECT_FALSE(s.error());
  // Within what is buffered: the same; an unbounded seek reads on from there.
  ASSERT_TRUE(s.seek(at + 2, at + 13));
  // Only 8 bytes from `at` are buffered, so the line needs a refill, which stops at the new bound.
  // That bound is 13 bytes in, one past the LF, and leaves the "l" of the next line as the last
  // readable byte.
  EXPECT_EQ(s.read_line(buf, sizeof buf), 9u);
  EXPECT_STREQ(buf, "ne 15000\n");
  EXPECT_EQ(s.read_line(buf, sizeof buf), 1u);
  EXPECT_STREQ(buf, "l");
  EXPECT_EQ(s.read_line(buf, sizeof buf), 0u);
  ASSERT_TRUE(s.seek(at + 2));
  // The last refill moved the buffer's start to at + 8, so this seek falls before it and the bytes
  // are read from the file again, now without a bound.
  EXPECT_EQ(s.read_line(buf, sizeof buf), 9u);
  EXPECT_STREQ(buf, "ne 15000\n");
  for (int i = 15001; i < 20000; ++i) {
    ASSERT_GT(s.read_line(buf, sizeof buf), 0u);
    ASSERT_EQ(std::string(buf), "line " + std::to_string(i) + "\n");
  }
  EXPECT_EQ(s.read_line(buf, sizeof buf), 0u);
  // An end before the offset reads nothing.
  ASSERT_TRUE(s.seek(100, 50));
  // With the bound behind the position, readable() returns pos_ itself, so the span is 0 and the
  // unsigned subtraction cannot wrap.
  EXPECT_EQ(s.read_line(buf, sizeof buf), 0u);
}

TEST(TextStream, WindowAndReadAheadKeepWhatWasNotTaken) {
  ScratchDir dir;
  const std::string path = dir.file("f");
  std::string bytes(3 * TextStream::BUFFER_SIZE + 5, 'a');
  // Digits at every seventh byte vary the content, so a window shifted by a few bytes does not
  // compare equal.
  for (size_t k = 0; k < bytes.size(); k += 7) bytes[k] = static_cast<char>('0' + k % 10);
  bytes[2 * TextStream::BUFFER_SIZE + 3] = '\x1A';
  write_bytes(path, bytes);
  TextStream s;
  ASSERT_TRUE(s.open(path, StreamMode::Read));
  std::string seen;
  while (s.read_ahead() || s.window_size() > 0) {
    // Leaves 100 bytes untaken while there are more, so the next read_ahead() has a tail to move
    // to the front. The second window thus starts at 65436, not 65536. Once reading has ended, the
    // last 100 are taken whole.
    const size_t n = s.window_size() > 100 ? s.window_size() - 100 : s.window_size();
    EXPECT_EQ(std::string(s.window(), s.window_size()),
              bytes.substr(static_cast<size_t>(s.tell()), s.window_size()));
    seen.append(s.window(), n);
    s.take(n);
    if (n == 0) break;
  }
  EXPECT_EQ(seen, bytes.substr(0, 2 * TextStream::BUFFER_SIZE + 3));  // up to the 1Ah
}

TEST(TextStream, ALargerReadSizeKeepsTheWindowAndTheLines) {
  ScratchDir dir;
  const std::string path = dir.file("f");
  std::string bytes;
  // Five buffers are the least that will do: the first 65536 bytes are taken before the large
  // read, which then needs four more buffers' worth to fill LARGE completely.
  for (int k = 0; bytes.size() < 5 * TextStream::BUFFER_SIZE; ++k)
    bytes += "line " + std::to_string(k) + "\r\n";
  write_bytes(path, bytes);
  constexpr size_t LARGE = 4 * TextStream::BUFFER_SIZE;
  TextStream s;
  ASSERT_TRUE(s.open(path, StreamMode::Read));
  char buf[512];
  ASSERT_GT(s.read_line(buf, sizeof buf), 0u);
  const uint64_t at = s.tell();
  ASSERT_TRUE(s.set_read_size(LARGE));
  EXPECT_EQ(s.tell(), at);
  EXPECT_EQ(std::string(s.window(), s.window_size()), bytes.substr(at, s.window_size()));
  // One read now brings up to the larger size.
  s.take(s.window_size());
  ASSERT_TRUE(s.read_ahead());
  EXPECT_EQ(s.window_size(), LARGE);
  EXPECT_EQ(std::string(s.window(), s.window_size()), bytes.substr(s.tell(), LARGE));
  // Back to the usual size: a window too large for it is read again, from tell().
  s.take(10);
  const uint64_t later = s.tell();
  // After 10 bytes are taken, 262134 remain, too many for 65536, so set_read_size() drops them and
  // restarts the buffer at tell().
  ASSERT_TRUE(s.set_read_size(TextStream::BUFFER_SIZE));
  EXPECT_EQ(s.tell(), later);
  std::string rest;
  while (const size_t n = s.read_line(buf, sizeof buf)) rest.append(buf, n);
  std::string expected = bytes.substr(later);
  // Makes the expected text by erasing the CR of each pair; k then stands on the LF, from where
  // the next search goes on.
  for (size_t k = 0; (k = expected.find("\r\n", k)) != std::string::npos;) expected.erase(k, 1);
  EXPECT_EQ(rest, expected);
  // A writer keeps its buffer.
  TextStream w;
  ASSERT_TRUE(w.open(dir.file("w"), StreamMode::Write));
  // write() measures its room by BUFFER_SIZE and the buffer may hold unflushed text, so a writing
  // stream refuses the change.
  EXPECT_FALSE(w.set_read_size(LARGE));
}

// The seek contract, case by case: each case is a file and a run of steps, each step a
// seek (bounded or not) or a read with what it must give and where tell() must be after.
TEST(TextStream, SeekContract) {
  enum class Do { SEEK, SEEK_TO, LINE, RAW, WINDOW };
  struct Step {
    Do what;
    uint64_t a = 0;         // SEEK, SEEK_TO: the offset; LINE, RAW: the buffer size
    uint64_t end = 0;       // SEEK_TO: the bound
    std::string want = {};  // what LINE, RAW or WINDOW give
    int64_t tell = -1;      // tell() after the step (-1: not looked at)
  };
  constexpr uint64_t BLOCK = TextStream::BUFFER_SIZE;
  // Longer than one buffer, so the "far" line behind it begins at BLOCK + 102, outside what the
  // first read brings.
  const std::string big(BLOCK + 100, 'x');
  // Both seek helpers expect tell() to equal the requested offset at once, also when it lies past
  // the bound or the marker.
  const auto seek = [](uint64_t o) { return Step{Do::SEEK, o, 0, "", static_cast<int64_t>(o)}; };
  const auto seek_to = [](uint64_t o, uint64_t e) {
    return Step{Do::SEEK_TO, o, e, "", static_cast<int64_t>(o)};
  };
  const auto line = [](std::string want, int64_t tell, uint64_t size = 511) {
    return Step{Do::LINE, size, 0, std::move(want), tell};
  };
  const auto raw = [](uint64_t n, std::string want, int64_t tell) {
    return Step{Do::RAW, n, 0, std::move(want), tell};
  };
  struct Case {
    const char* name;
    std::string bytes;
    // Run in order on one stream, so a step can depend on the one before. In "abcd\r\nef\r\n", the
    // bound 5 makes the CR at offset 4 the last readable byte and it is returned as it is; after
    // seek(4) lifts the bound, the same CR is joined with the LF behind it and tell() becomes 6.
    std::vector<Step> steps;
  } cases[] = {
      {"bounded seeks in a buffer that reached a 1Ah: each reads on where the last stopped",
       "one\r\ntwo\r\nthree\r\n\x1A",
       {line("one\n", 5), line("two\n", 10), line("three\n", 17), line("", 17), seek_to(0, 5),
        line("one\n", 5), line("", 5), seek_to(5, 10), line("two\n", 10), line("", 10),
        seek_to(10, 17), line("three\n", 17), seek(0), line("one\n", 5)}},
      {"a bound inside a line cuts it; an unbounded seek reads it whole",
       "abcdef\r\nghi\r\n",
       {seek_to(0, 3), line("abc", 3), line("", 3), seek(0), line("abcdef\n", 8), seek_to(8, 100),
        line("ghi\n", 13), line("", 13)}},
      {"a bound between CR and LF leaves the CR a byte of the line",
       "ab\r\ncd\r\n",
       {seek_to(0, 3), line("ab\r", 3), seek(0), line("ab\n", 4), seek_to(4, 7), line("cd\r", 7),
        seek_to(4, 8), line("cd\n", 8)}},
      {"a bound before the offset reads nothing",
       "abc\r\ndef\r\n",
       {seek_to(5, 2), line("", 5), {Do::WINDOW, 0, 0, "", 5}, seek(5), line("def\n", 10)}},
      {"a 1Ah met ends reading, also after seeks past it, bounded or not",
       "ab\r\nc\x1A"
       "d\r\nzz\r\n",
       {line("ab\n", 4), line("c", 5), line("", 5), seek(6), line("", 6), seek_to(7, 9),
        line("", 7), seek(4), line("c", 5), seek_to(0, 3), line("ab\r", 3)}},
      {"a bound stops short of a 1Ah not met yet; read on, the 1Ah ends the text",
       "ab\r\ncd\r\n\x1A"
       "ef\r\n",
       {seek_to(0, 4), line("ab\n", 4), line("", 4), seek(4), line("cd\n", 8), line("", 8), seek(8),
        line("", 8)}},
      {"out of the buffer and back: the far line, then the first again",
       big + "\r\nfar\r\n",
       {line(std::string(510, 'x'), 510), seek(BLOCK + 102), line("far\n", BLOCK + 107), seek(3),
        line(std::string(510, 'x'), 513), seek_to(BLOCK + 102, BLOCK + 104),
        line("fa", BLOCK + 104), line("", BLOCK + 104)}},
      {"CR LF across two reads of the file",
       std::string(BLOCK - 1, 'y') + "\r\nnext\r\n",
       {seek(BLOCK - 3), line("yy\n", BLOCK + 1), line("next\n", BLOCK + 7), seek(BLOCK - 1),
        line("\n", BLOCK + 1)}},
      {"CR LF across the end of a bounded read, read on after an unbounded seek",
       "abcd\r\nef\r\n",
       {seek_to(0, 5), line("abcd\r", 5), seek(4), line("\n", 6), line("ef\n", 10)}},
      {"a lone CR before the end stays",
       "a\rb\r",
       {line("a\rb\r", 4), line("", 4), seek_to(1, 2), line("\r", 2)}},
      {"raw reads take the bytes as stored, past a 1Ah and the bound, after line reads",
       "ab\r\n\x1A"
       "cd",
       {line("ab\n", 4), line("", 4),
        raw(10,
            "\x1A"
            "cd",
            7),
        seek_to(0, 2), raw(3, "ab\r", 3), seek(2), raw(2, "\r\n", 4), line("", 4)}},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    write_bytes(dir.file("f"), c.bytes);
    TextStream s;
    ASSERT_TRUE(s.open(dir.file("f"), StreamMode::Read)) << c.name;
    for (size_t k = 0; k < c.steps.size(); ++k) {
      const Step& st = c.steps[k];
      const std::string where = std::string(c.name) + ", step " + std::to_string(k);
      // For seeks `a` is an offset and the buffer goes unused. For LINE the extra byte is taken
      // off again below, so read_line() gets exactly `a` as its size.
      std::vector<char> buf(st.a + 1);
      switch (st.what) {
        case Do::SEEK: ASSERT_TRUE(s.seek(st.a)) << where; break;
        case Do::SEEK_TO: ASSERT_TRUE(s.seek(st.a, st.end)) << where; break;
        case Do::LINE: {
          const size_t n = s.read_line(buf.data(), buf.size() - 1);
          EXPECT_EQ(std::string(buf.data(), n), st.want) << where;
          EXPECT_EQ(buf[n], '\0') << where;
          break;
        }
        case Do::RAW: {
          const size_t n = s.read_raw(buf.data(), st.a);
          EXPECT_EQ(std::string(buf.data(), n), st.want) << where;
          break;
        }
        case Do::WINDOW:
          // The result is not checked, since false is right where a bound or marker allows no
          // more; the window's content is what counts.
          s.read_ahead();
          EXPECT_EQ(std::string(s.window(), s.window_size()), st.want) << where;
          break;
      }
      // A read returns 0 at an end as well as on a failure, so this tells the two apart after
      // every step.
      EXPECT_FALSE(s.error()) << where;
      if (st.tell >= 0) {
        EXPECT_EQ(s.tell(), static_cast<uint64_t>(st.tell)) << where;
      }
    }
  }
}

}  // namespace
