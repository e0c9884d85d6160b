#include "logindex/part_search.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "logindex/message_search.h"
#include "logindex/title_index.h"
#include "logopen/log_state.h"
#include "tests/reference_scan.h"
#include "tests/test_support.h"

namespace {

struct Line {
  uint32_t index;
  uint64_t line_number;
  std::string tail;  // the title and the line
  bool operator<(const Line& o) const {
    return index != o.index ? index < o.index : line_number < o.line_number;
  }
  bool operator==(const Line&) const = default;
};

std::string tail_of(std::string_view title, std::string_view line) {
  return std::string(title) + '\t' + std::string(line) + '\n';
}

// The lines of message i that hold the text, read message by message on this thread.
std::vector<Line> lines_of(const SearchText& text, uint32_t i) {
  std::vector<Line> found;
  std::string title;
  walk_message_lines(open_log_rules(), i, false, [&](const MessageLine& line) {
    if (line.is_title) title = line.text;
    if (find_search_text(text, line.text.data(), line.text.size()) != SEARCH_NOT_FOUND)
      found.push_back({i, line.line_number, tail_of(title, line.text)});
    return true;
  });
  return found;
}

// What a scan split into small parts finds: the lines the parts' threads found, and the
// messages they searched.
struct Collected {
  std::vector<Line> lines;
  std::set<uint32_t> searched;
  uint64_t messages = 0;
};

// Read in small parts, each thread searches the inner messages of its part, and the
// joining thread searches the rest with the raw matches left: together they find each
// line of every message that holds the text once, with its index and line number, as
// message by message, and count the messages that hold it. With little room for the
// lines of a part, the thread leaves the rest of the part, and the same lines are found.
TEST(PartSearch, ThreadsAndJoinerFindEveryLineOnce) {
  ScratchDir dir;
  const char* const needles[] = {"abc", "の", "ｶﾀｶﾅ"};
  unsigned seed = 70;
  for (const int kind : {LOG_KZ, LOG_NIFTY, LOG_ABCNET, LOG_AWATALK, LOG_LYRIC}) {
    const std::string path = dir.file("log" + std::to_string(seed));
    write_bytes(path, generate_log({.kind = kind, .seed = seed++, .bytes = 200000}));
    g_kind = kind;
    g_oldNifty = 0;
    ASSERT_TRUE(g_logFile.open(path, StreamMode::Read));
    for (const char* needle : needles) {
      SearchText text;
      ASSERT_EQ(search_text_from_utf8(needle, &text), SearchTextError::NONE);
      for (const bool lines : {true, false}) {
        for (const size_t tails_max : {size_t{200}, PART_TAILS_MAX}) {
          SCOPED_TRACE("kind " + std::to_string(kind) + " needle " + needle +
                       (lines ? " lines" : " count") + " room " + std::to_string(tails_max));
          PartSearch how{
              .titles_only = false,
              .lines = lines,
              .text_field = [](const void*, std::string_view sjis,
                               std::string& out) { out += sjis; },
              .line_head =
                  [](const void*, uint64_t index, uint64_t line_number, std::string& out) {
                    out += std::to_string(index) + '\t' + std::to_string(line_number) + '\t';
                  },
              .tails_max = tails_max};
          Collected got;
          RawMatches raw;
          TitleScanHooks hooks;
          hooks.search = &text;
          hooks.raw_matches = &raw;
          hooks.raw_max = 1000000;
          hooks.part_search = &how;
          hooks.context = &got;
          hooks.part_stored = [](void* c, const PartFinds& finds) {
            if (!finds.searched) return;
            auto& to = *static_cast<Collected*>(c);
            // Each row: the index, the line number, the title and the line.
            EXPECT_TRUE(finds.finished);
            for (size_t from = 0; from < finds.tails.size();) {
              const size_t end = finds.tails.find('\n', from) + 1;
              const std::string row = finds.tails.substr(from, end - from);
              const size_t tab = row.find('\t'), tab2 = row.find('\t', tab + 1);
              to.lines.push_back({static_cast<uint32_t>(std::stoul(row.substr(0, tab))),
                                  std::stoull(row.substr(tab + 1, tab2 - tab - 1)),
                                  row.substr(tab2 + 1)});
              from = end;
            }
            for (uint32_t k = 0; k < finds.inner; ++k) to.searched.insert(finds.first_index + k);
            to.messages += finds.messages;
          };
          const ScanSplit split{.threads = 3, .part_size = 5000, .min_log_size = 0};
          ASSERT_EQ(scan_title_index(open_log_rules(), hooks, SweepWidth::WIDEST, split),
                    TITLE_SCAN_DONE);
          EXPECT_FALSE(got.searched.empty());

          // The joining thread's part: the raw matches left, in the messages not searched.
          MessageSearch rest(open_log_rules(), text, false, 0, g_titleCount);
          rest.use_raw_matches(raw);
          uint32_t i = 0;
          while (rest.next_candidate(&i)) {
            EXPECT_EQ(got.searched.count(i), 0u) << "message " << i << " searched twice";
            const std::vector<Line> found = lines_of(text, i);
            if (!found.empty()) ++got.messages;
            if (lines) got.lines.insert(got.lines.end(), found.begin(), found.end());
          }
          EXPECT_FALSE(rest.failed());

          std::vector<Line> expected;
          uint64_t messages = 0;
          for (uint32_t m = 0; m < g_titleCount; ++m) {
            const std::vector<Line> found = lines_of(text, m);
            if (!found.empty()) ++messages;
            if (lines) expected.insert(expected.end(), found.begin(), found.end());
          }
          std::stable_sort(got.lines.begin(), got.lines.end());
          EXPECT_EQ(got.messages, messages);
          ASSERT_EQ(got.lines.size(), expected.size());
          for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(got.lines[k], expected[k]) << k;
        }
      }
    }
    g_logFile.close();
  }
}

}  // namespace
