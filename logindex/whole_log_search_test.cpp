#include "logindex/whole_log_search.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "logindex/message_access.h"
#include "logindex/title_index.h"
#include "logopen/log_state.h"
#include "tests/reference_scan.h"
#include "tests/test_support.h"
#include "text/sjis.h"

namespace {

struct Line {
  uint32_t index;
  uint64_t line;
  std::string title, text;
  bool operator==(const Line&) const = default;
};

// The lines the indexed log gives: the title index made by the one scan, MessageSearch's
// candidates, search_message on each (its first line alone with first_only).
std::vector<Line> indexed_lines(const std::string& path, const LogRules& rules,
                                const SearchText& text, bool titles, bool first_only) {
  g_kind = rules.kind;
  g_oldNifty = rules.old_nifty;
  EXPECT_TRUE(g_logFile.open(path, StreamMode::Read));
  std::vector<Line> lines;
  if (scan_title_index(rules, TitleScanHooks{}, SweepWidth::WIDEST, ScanSplit{}) != TITLE_SCAN_DONE)
    return lines;
  MessageSearch search(rules, text, titles, 0, g_titleCount);
  for (uint32_t i = 0; search.next_candidate(&i);) {
    search_message(rules, text, i, titles, [&](const LineMatch& m) {
      lines.push_back({i, m.line.line_number, std::string(m.title), std::string(m.line.text)});
      return !first_only;
    });
  }
  g_logFile.close();
  return lines;
}

std::vector<Line> whole_log_lines(const std::string& path, const LogRules& rules,
                                  const SearchText& text, bool titles, bool first_only,
                                  WholeLogEnd* end) {
  TextStream log;
  EXPECT_TRUE(log.open(path, StreamMode::Read));
  std::vector<Line> lines;
  *end = search_whole_log(log, rules, text,
                          WholeLogSearch{.titles_only = titles, .first_line_only = first_only},
                          [&](const MessagePlace& place, const LineMatch& m) {
                            EXPECT_EQ(place.index, m.line.index);
                            lines.push_back({place.index, m.line.line_number, std::string(m.title),
                                             std::string(m.line.text)});
                            return true;
                          });
  return lines;
}

// Generated logs of every kind (1Ah, LF ends, long lines, zero bytes), texts found
// rarely, often, and in nearly every line or byte (a space, and "a" in a stretch where
// the raw matches of one sweep pass RAW_MATCHES_HELD, and the search gives up): the same
// lines as the indexed log gives, in the same order.
TEST(WholeLogSearch, TheLinesTheIndexedLogGives) {
  ScratchDir dir;
  const char* const needles[] = {"abc", "ｶﾀｶﾅ", "の行です", "1", " ", "a"};
  unsigned seed = 70;
  size_t gave_up = 0;
  for (const KindOptions& k : every_kind_options()) {
    const LogRules rules{.kind = k.kind, .old_nifty = k.old_nifty};
    for (int variant = 0; variant < 2; ++variant) {
      const std::string path = dir.file("log" + std::to_string(seed));
      std::string bytes = generate_log({.kind = k.kind,
                                        .old_nifty = k.old_nifty,
                                        .seed = seed++,
                                        .bytes = variant == 0 ? size_t{300000} : size_t{2000000},
                                        .lf_only = variant == 1,
                                        .end_marker = variant == 0});
      if (variant == 1) {
        // A stretch in the middle where "a" stands in every other byte: more raw matches
        // in one sweep than are held at a time.
        std::string dense;
        while (dense.size() < 1024 * 1024) dense += "a a a a a a a a a a a a a a a a a a a a\n";
        bytes.insert(bytes.find('\n', bytes.size() / 2) + 1, dense);
        ASSERT_GT(std::count(dense.begin(), dense.end(), 'a'), 4 * RAW_MATCHES_HELD);
      }
      write_bytes(path, bytes);
      for (const char* needle : needles) {
        SearchText text;
        ASSERT_EQ(search_text_from_utf8(needle, &text), SearchTextError::NONE);
        for (const bool titles : {false, true}) {
          for (const bool first_only : {false, true}) {
            SCOPED_TRACE(std::string("kind ") + std::to_string(k.kind) + " seed " +
                         std::to_string(seed - 1) + " needle '" + needle + "'" +
                         (titles ? " titles" : "") + (first_only ? " first" : ""));
            const std::vector<Line> expected = indexed_lines(path, rules, text, titles, first_only);
            WholeLogEnd end = WholeLogEnd::ABANDONED;
            std::vector<Line> got = whole_log_lines(path, rules, text, titles, first_only, &end);
            // Those found before the search gave up are the first of the lines.
            if (end == WholeLogEnd::TOO_MANY_MATCHES) {
              ++gave_up;
              EXPECT_TRUE(variant == 1 && (needle[0] == ' ' || needle[0] == 'a'));
              ASSERT_LE(got.size(), expected.size());
              got.insert(got.end(), expected.begin() + static_cast<ptrdiff_t>(got.size()),
                         expected.end());
            } else {
              EXPECT_EQ(end, WholeLogEnd::DONE);
            }
            ASSERT_EQ(got.size(), expected.size());
            for (size_t n = 0; n < got.size(); ++n) ASSERT_EQ(got[n], expected[n]) << n;
          }
        }
      }
    }
  }
  EXPECT_GT(gave_up, 0u);
}

// A log without titles, one that cannot be read, a search stopped by its caller and one
// abandoned: each says so.
TEST(WholeLogSearch, EndsThatAreNotDone) {
  ScratchDir dir;
  SearchText text;
  ASSERT_EQ(search_text_from_utf8("word", &text), SearchTextError::NONE);
  const LogRules awa{.kind = LOG_AWATALK};
  const std::string plain = dir.file("plain.txt");
  write_bytes(plain, "word and word\r\nno titles here\r\n");
  TextStream log;
  ASSERT_TRUE(log.open(plain, StreamMode::Read));
  const auto never = [](const MessagePlace&, const LineMatch&) { return true; };
  EXPECT_EQ(search_whole_log(log, awa, text, {}, never), WholeLogEnd::NO_TITLES);
  TextStream closed;
  EXPECT_EQ(search_whole_log(closed, awa, text, {}, never), WholeLogEnd::READ_FAILED);

  std::string many;
  for (int n = 0; n < 20000; ++n) many += "Subject: " + std::to_string(n) + " word\r\nbody\r\n";
  const std::string path = dir.file("many.txt");
  write_bytes(path, many);
  ASSERT_TRUE(log.open(path, StreamMode::Read));
  size_t calls = 0;
  EXPECT_EQ(search_whole_log(log, awa, text, {},
                             [&](const MessagePlace&, const LineMatch&) { return ++calls < 3; }),
            WholeLogEnd::STOPPED);
  EXPECT_EQ(calls, 3u);
  const std::atomic<bool> abandon{true};
  calls = 0;
  EXPECT_EQ(
      search_whole_log(log, awa, text, WholeLogSearch{.abandon = &abandon, .abandon_stride = 100},
                       [&](const MessagePlace&, const LineMatch&) { return ++calls > 0; }),
      WholeLogEnd::ABANDONED);
  EXPECT_LT(calls, 100u);
}

// The title text of a message found, in either form, as fetch_title_text gives it.
TEST(WholeLogSearch, TitleTextsAsTheIndexGivesThem) {
  ScratchDir dir;
  const std::string path = dir.file("forum.log");
  write_bytes(path, generate_log({.kind = LOG_NIFTY, .seed = 5, .bytes = 100000}));
  SearchText text;
  ASSERT_EQ(search_text_from_utf8("abc", &text), SearchTextError::NONE);
  const LogRules rules{.kind = LOG_NIFTY};
  TextStream log;
  ASSERT_TRUE(log.open(path, StreamMode::Read));
  std::vector<MessagePlace> places;
  ASSERT_EQ(search_whole_log(log, rules, text, WholeLogSearch{.first_line_only = true},
                             [&](const MessagePlace& p, const LineMatch&) {
                               places.push_back(p);
                               return true;
                             }),
            WholeLogEnd::DONE);
  ASSERT_GT(places.size(), 3u);
  g_kind = LOG_NIFTY;
  g_oldNifty = 0;
  ASSERT_TRUE(g_logFile.open(path, StreamMode::Read));
  ASSERT_EQ(scan_title_index(rules, TitleScanHooks{}), TITLE_SCAN_DONE);
  char buf[LINE_READ_SIZE];
  for (const MessagePlace& p : places) {
    for (const int form : {TITLE_SHORT_FORM, TITLE_FULL_FORM}) {
      char expected[256] = "", got[256] = "";
      fetch_title_text(rules, p.index, expected, form);
      read_title_text(log, buf, rules, p, got, form);
      EXPECT_STREQ(got, expected) << p.index;
    }
  }
  g_logFile.close();
}

}  // namespace
