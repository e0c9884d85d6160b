#include "logindex/message_search.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "logindex/title_index.h"
#include "logopen/log_state.h"
#include "tests/reference_scan.h"
#include "tests/test_support.h"
#include "text/sjis.h"

namespace {

struct Found {
  uint32_t index;
  uint64_t line;
  bool operator==(const Found&) const = default;
};

// The raw matches of the open log found by the scan that makes its index, at most `max`
// of them, by one scan or split into small parts.
RawMatches raw_matches_of_scan(const SearchText& text, size_t max, bool split) {
  RawMatches found;
  TitleScanHooks hooks;
  hooks.search = &text;
  hooks.raw_matches = &found;
  hooks.raw_max = max;
  const ScanSplit parts{.threads = 3, .part_size = 5000, .min_log_size = 0};
  EXPECT_EQ(
      scan_title_index(open_log_rules(), hooks, SweepWidth::WIDEST, split ? parts : ScanSplit{}),
      TITLE_SCAN_DONE);
  return found;
}

// MessageSearch over [from, to) against search_message on every message of the range;
// with `ahead`, given those raw matches found beforehand.
void expect_search_as_message_by_message(const SearchText& text, bool titles, uint32_t from,
                                         uint32_t to, const RawMatches* ahead = nullptr) {
  std::vector<Found> plain, swept;
  for (uint32_t i = from; i < to && i < g_titleCount; ++i) {
    search_message(open_log_rules(), text, i, titles, [&](const LineMatch& m) {
      plain.push_back({i, m.line.line_number});
      return false;
    });
  }
  MessageSearch search(open_log_rules(), text, titles, from, to);
  if (ahead) search.use_raw_matches(*ahead);
  Found f{};
  while (search.next(&f.index, &f.line)) {
    swept.push_back(f);
    // A caller may read the log between two steps.
    search_message(open_log_rules(), text, f.index, titles, [](const LineMatch&) { return true; });
  }
  EXPECT_FALSE(search.failed());
  ASSERT_EQ(swept.size(), plain.size()) << text.sjis << " from " << from << " to " << to;
  for (size_t k = 0; k < plain.size(); ++k) EXPECT_EQ(swept[k], plain[k]) << k;
}

TEST(MessageSearch, RangesOfGeneratedLogsAsMessageByMessage) {
  ScratchDir dir;
  const int kinds[] = {LOG_KZ, LOG_NIFTY, LOG_ABCNET, LOG_AWATALK, LOG_LYRIC};
  const char* const needles[] = {"abc", "ｶﾀｶﾅ", "1", "の行です"};
  unsigned seed = 40;
  for (const int kind : kinds) {
    const std::string path = dir.file("log" + std::to_string(seed));
    write_bytes(
        path,
        generate_log({.kind = kind, .seed = seed++, .bytes = 300000, .end_marker = kind % 2 == 1}));
    g_kind = kind;
    g_oldNifty = 0;
    ASSERT_TRUE(g_logFile.open(path, StreamMode::Read));
    ASSERT_EQ(scan_title_index(open_log_rules(), TitleScanHooks{}), TITLE_SCAN_DONE);
    const uint32_t n = g_titleCount;
    for (const char* needle : needles) {
      SearchText text;
      ASSERT_EQ(search_text_from_utf8(needle, &text), SearchTextError::NONE);
      for (const bool titles : {false, true}) {
        expect_search_as_message_by_message(text, titles, 0, n);
        expect_search_as_message_by_message(text, titles, n / 3, n / 2);
        expect_search_as_message_by_message(text, titles, n - 1, n);
        expect_search_as_message_by_message(text, titles, n, n);
        // Raw matches found beforehand, all of them or the first few, by one scan or by
        // parts (each holding at most that many).
        for (const size_t ahead : {size_t{1}, size_t{7}, size_t{100000}}) {
          for (const bool split : {false, true}) {
            const RawMatches raw = raw_matches_of_scan(text, ahead, split);
            ASSERT_EQ(g_titleCount, n);
            expect_search_as_message_by_message(text, titles, 0, n, &raw);
            expect_search_as_message_by_message(text, titles, n / 3, n / 2, &raw);
          }
        }
      }
    }
    g_logFile.close();
  }
}

TEST(MessageSearch, LinesOfAMessage) {
  ScratchDir dir;
  const std::string path = dir.file("forum.log");
  const std::string long_line(600, 'x');
  write_bytes(path, utf8_to_sjis("前置き\r\n"
                                 "00001/00000 ABC01234  山田太郎        件名\r\n"
                                 "一行目\r\n") +
                        long_line + "\r\n" +
                        utf8_to_sjis("続き（改行で表示　S:次の発言）\r\n"
                                     "＞\r\n"
                                     "最後の行\r\n"
                                     "- FSAMPLE    (01):会議室の名前                             "
                                     "96/05/12 ---------\r\n"
                                     "区切りの後\r\n"));
  g_kind = LOG_NIFTY;
  g_oldNifty = 0;
  ASSERT_TRUE(g_logFile.open(path, StreamMode::Read));
  ASSERT_EQ(scan_title_index(open_log_rules(), TitleScanHooks{}), TITLE_SCAN_DONE);
  std::vector<std::pair<uint64_t, std::string>> lines;
  walk_message_lines(open_log_rules(), 0, false, [&](const MessageLine& l) {
    lines.emplace_back(l.line_number, sjis_to_utf8(l.text));
    return true;
  });
  // The long line is whole, though it is read in two; the "more" prompt and the prompt
  // after it are left out but counted; the section line ends the body.
  const std::vector<std::pair<uint64_t, std::string>> expected = {
      {2, "00001/00000 ABC01234  山田太郎        件名"},
      {3, "一行目"},
      {4, long_line},
      {8, "最後の行"}};
  EXPECT_EQ(lines, expected);
  g_logFile.close();
}

}  // namespace
