#include "shell/list_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "text/sjis.h"

namespace {

// A title text and its terminating zero.
constexpr size_t TITLE_ROOM = 256;

struct Title {
  uint64_t line_number;
  uint64_t offset;
  std::string text;
};

// Titles of every length up to the room, of ASCII, control bytes, DEL and Shift-JIS
// pairs, with line numbers and offsets that grow past 32 bits: enough to fill many
// batches, so the scan side waits for the thread again and again.
std::vector<Title> many_titles() {
  std::mt19937 random(7);
  const std::string kanji = utf8_to_sjis("漢字かなカナ①");
  const std::string pieces[] = {"a", " ", "\t", "\x7F", "\x1B", std::string(1, '\0'), kanji};
  std::vector<Title> titles;
  uint64_t line = 1, offset = 0;
  for (int i = 0; i < 70000; ++i) {
    std::string text;
    const size_t want = random() % TITLE_ROOM;
    while (text.size() < want) text += pieces[random() % std::size(pieces)];
    text.resize(want);
    line += 1 + random() % 50;
    offset += 1 + random() % (1u << 20) * (i % 1000 == 0 ? 4096 : 1);
    titles.push_back({line, offset, text});
  }
  return titles;
}

// The rows as BatchOutput makes them one at a time.
std::string rows_one_by_one(const std::vector<Title>& titles, bool raw, const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_GE(fd, 0);
  {
    BatchOutput out(fd, raw);
    for (size_t i = 0; i < titles.size(); ++i) {
      char text[TITLE_ROOM + 16];
      std::memcpy(text, titles[i].text.data(), titles[i].text.size());
      char* o = write_decimal(out.begin_row(), i);
      *o++ = '\t';
      o = write_decimal(o, titles[i].line_number);
      *o++ = '\t';
      o = write_decimal(o, titles[i].offset);
      *o++ = '\t';
      o = out.field(o, text, titles[i].text.size(), sizeof text);
      *o++ = '\n';
      out.end_row(o);
    }
    EXPECT_TRUE(out.finish());
  }
  ::close(fd);
  return read_bytes(path);
}

// Each row made as the scan makes it, then handed over, a few rows at a time.
void hand_over(ListWriter& rows, const std::vector<Title>& titles) {
  std::string some;
  for (size_t i = 0; i < titles.size(); ++i) {
    const Title& t = titles[i];
    char row[ListWriter::HEAD_MAX + ListWriter::TAIL_MAX];
    const char* end = rows.make_tail(ListWriter::make_head(row, i, t.line_number), t.offset, true,
                                     [&t](char* text, size_t room) {
                                       EXPECT_GE(room, t.text.size() + 16);
                                       std::memcpy(text, t.text.data(), t.text.size());
                                       return t.text.size();
                                     });
    some.append(row, static_cast<size_t>(end - row));
    // A few rows at a time, then many (taken whole).
    const bool many = i > titles.size() / 2;
    if ((!many && i % 7 == 0) || (many && some.size() >= ListWriter::BATCH / 4)) {
      rows.add(some);
      EXPECT_TRUE(some.empty());
    }
  }
  rows.add(some);
}

TEST(ListWriter, RowsAsMadeOneByOne) {
  const std::vector<Title> titles = many_titles();
  ScratchDir dir;
  for (bool raw : {false, true}) {
    const std::string path = dir.file(raw ? "raw" : "utf8");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    {
      ListWriter rows(fd, raw);
      hand_over(rows, titles);
      EXPECT_TRUE(rows.finish());
      EXPECT_TRUE(rows.finish());  // a second finish changes nothing
    }
    ::close(fd);
    const std::string expected = rows_one_by_one(titles, raw, dir.file("expected"));
    EXPECT_GT(expected.size(), ListWriter::BATCH * ListWriter::BATCHES * 2);
    EXPECT_TRUE(read_bytes(path) == expected) << (raw ? "raw" : "UTF-8");
  }
}

TEST(ListWriter, AFullDeviceIsSeenWhileTheRowsGoOn) {
  const int fd = ::open("/dev/full", O_WRONLY);
  if (fd < 0) GTEST_SKIP() << "no /dev/full";
  const std::vector<Title> titles = many_titles();
  ListWriter rows(fd, true);
  // The scan side learns of the failure before it is done, so it can stop.
  bool seen = false;
  for (int round = 0; round < 20 && !seen; ++round) {
    hand_over(rows, titles);
    seen = rows.failed();
  }
  EXPECT_TRUE(seen);
  errno = 0;
  EXPECT_FALSE(rows.finish());
  EXPECT_EQ(errno, ENOSPC);
  errno = 0;
  EXPECT_FALSE(rows.finish());
  EXPECT_EQ(errno, ENOSPC);
  ::close(fd);
}

}  // namespace
