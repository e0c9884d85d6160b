#include "logindex/scan_threads.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "logindex/title_index.h"
#include "logopen/log_state.h"
#include "tests/test_support.h"
#include "text/sjis.h"

namespace {

struct Kind {
  int kind, old_nifty;
};
const Kind KINDS[] = {{LOG_KZ, 0},     {LOG_NIFTY, 0},   {LOG_NIFTY, 1},
                      {LOG_ABCNET, 0}, {LOG_AWATALK, 0}, {LOG_LYRIC, 0}};

// The scan as one thread reads it, and in parts: small ones (hundreds of them, many
// empty, titles across every boundary) and parts of a few blocks.
const ScanSplit SPLITS[] = {
    {},
    {.threads = 3, .part_size = 333, .min_log_size = 0},
    {.threads = 4, .part_size = 4096 + 7, .min_log_size = 0},
    {.threads = 2, .part_size = 65536, .min_log_size = 0},
};

// A title line of the kind with the number, the reference and the subject given (bytes).
std::string title_line(const Kind& k, unsigned number, unsigned reference, unsigned n,
                       const std::string& subject) {
  char head[64];
  switch (k.kind) {
    case LOG_NIFTY:
      if (k.old_nifty)
        std::snprintf(head, sizeof head, "%03u/%03u  (ABC%05u  ", number % 1000, reference % 1000,
                      n % 100000);
      else
        std::snprintf(head, sizeof head, "%05u/%05u ABC%05u  ", number % 100000, reference % 100000,
                      n % 100000);
      return head + utf8_to_sjis("山田　太郎  ") + subject;
    case LOG_ABCNET:
      std::snprintf(head, sizeof head, "%05u  96/05/10 22:15:%02u SUZUKI    ", n % 100000, n % 60);
      return head + subject;
    case LOG_AWATALK: return "Subject: " + subject;
    case LOG_KZ: {
      std::snprintf(head, sizeof head, "%06u ", n % 1000000);
      std::string s = std::string(head) + utf8_to_sjis("見出し");
      s.resize(80, ' ');
      s += "~" + subject.substr(0, sjis_prefix_length(subject, 78));
      s.resize(238, ' ');
      return s;
    }
    default: return "~" + subject;
  }
}

// A log of many threads: replies of every prefix form to subjects near and far, the
// references of every kind that lead nowhere (none, its own number, a later number, one
// no message carries, numbers that repeat), subjects that are blank, broken or cut by a
// control byte, among bodies, near misses and long lines.
std::string threaded_log(const Kind& k, unsigned seed, size_t size) {
  std::mt19937 rng(seed);
  const auto below = [&rng](unsigned n) { return static_cast<unsigned>(rng() % n); };
  const std::vector<std::string> forms = {"",
                                          "Re:",
                                          "RE: ",
                                          "Re^2:",
                                          utf8_to_sjis("Ｒｅ："),
                                          "Re[3]: ",
                                          "re:Re:",
                                          "Re(2): ",
                                          " Re:" + utf8_to_sjis("　"),
                                          "Re",
                                          "Re^:",
                                          "Re[2:"};
  const std::vector<std::string> words = {utf8_to_sjis("旅"),
                                          utf8_to_sjis("夏の北海道"),
                                          utf8_to_sjis("車"),
                                          "",
                                          "Re",
                                          utf8_to_sjis("紅葉 の季節"),
                                          utf8_to_sjis("　"),
                                          "\x82",
                                          "ab\tcd",
                                          utf8_to_sjis("写真展　"),
                                          std::string(90, 'x')};
  const unsigned span = k.old_nifty ? 1000 : 400;  // numbers repeat within the log
  std::string log = k.kind == LOG_ABCNET ? "\";r\r\n" : "";
  std::vector<unsigned> numbers;
  for (unsigned n = 1; log.size() < size; ++n) {
    const unsigned number = below(50) == 0 ? n % span : (n * 7) % span;
    unsigned reference = 0;
    switch (below(8)) {
      case 0: break;                          // starts a thread
      case 1: reference = number; break;      // its own number
      case 2: reference = number + 1; break;  // only a later message, if any
      case 3: reference = span - 1; break;    // one no message carries, mostly
      default:
        if (!numbers.empty())
          reference = numbers[numbers.size() - 1 -
                              below(std::min<unsigned>(static_cast<unsigned>(numbers.size()), 30))];
    }
    numbers.push_back(number);
    const std::string subject = forms[below(static_cast<unsigned>(forms.size()))] +
                                words[below(static_cast<unsigned>(words.size()))];
    log += title_line(k, number, reference, n, subject) + (below(3) ? "\r\n" : "\n");
    for (unsigned lines = below(5); lines-- > 0;) {
      switch (below(6)) {
        case 0: log += std::string(400 + below(800), 'b') + "\r\n"; break;
        case 1: {  // a near miss: the title with a byte changed
          std::string t = title_line(k, number, reference, n, subject);
          t[below(static_cast<unsigned>(std::min<size_t>(t.size(), 40)))] = 'x';
          log += t + "\r\n";
          break;
        }
        case 2:
          if (k.kind == LOG_ABCNET) log += below(2) ? "\";r\r\n" : "\x07 end\r\n";
          break;
        default: log += utf8_to_sjis("本文の行です。") + "\r\n";
      }
    }
  }
  return log;
}

struct Built {
  int result = 0;
  std::vector<uint32_t> parents;
  std::string rows;  // index, parent and depth, a row a title
};

// The scan with the threads, and with rows that end with them when asked.
Built scan_with_threads(const Kind& k, const ScanSplit& split, bool rows) {
  Built b;
  TitleScanHooks hooks;
  hooks.threads = true;
  hooks.context = &b;
  if (rows) {
    hooks.row_head = [](const void*, uint64_t index, uint64_t, char* out) {
      const std::string head = std::to_string(index);
      std::memcpy(out, head.data(), head.size());
      return head.size();
    };
    hooks.row_tail = [](const void*, const FoundTitle&, char* out) {
      *out = ' ';
      return size_t{1};
    };
    hooks.row_end = [](const void*, uint32_t parent, uint32_t depth, char* out) {
      const std::string end =
          std::to_string(static_cast<int64_t>(parent == NO_PARENT ? -1 : int64_t{parent})) + " " +
          std::to_string(depth) + "\n";
      std::memcpy(out, end.data(), end.size());
      return end.size();
    };
    hooks.take_rows = [](void* context, std::string& made, uint64_t) {
      static_cast<Built*>(context)->rows += made;
    };
  }
  g_kind = k.kind;
  g_oldNifty = k.old_nifty;
  b.result = scan_title_index(open_log_rules(), hooks, SweepWidth::WIDEST, split);
  b.parents = g_titleParents;
  return b;
}

// The rows the parents give.
std::string rows_of(const std::vector<uint32_t>& parents) {
  const std::vector<uint32_t> depths = thread_depths(parents);
  std::string rows;
  for (size_t i = 0; i < parents.size(); ++i)
    rows += std::to_string(i) + " " +
            std::to_string(parents[i] == NO_PARENT ? int64_t{-1} : int64_t{parents[i]}) + " " +
            std::to_string(depths[i]) + "\n";
  return rows;
}

// The threads of the open log, built by the scan in every way, against those
// build_message_threads makes by reading each title line again.
void expect_scan_threads_as_built(const Kind& k, const std::string& what) {
  for (const ScanSplit& split : SPLITS) {
    for (const bool rows : {false, true}) {
      const std::string how =
          what + " in parts of " + std::to_string(split.part_size) + (rows ? ", with rows" : "");
      const Built b = scan_with_threads(k, split, rows);
      ASSERT_EQ(b.result, TITLE_SCAN_DONE) << how;
      ASSERT_EQ(b.parents.size(), g_titleCount) << how;
      ASSERT_TRUE(build_message_threads(open_log_rules())) << how;
      ASSERT_EQ(b.parents, g_titleParents) << how;
      if (rows) {
        EXPECT_TRUE(b.rows == rows_of(g_titleParents)) << how;
      }
    }
  }
}

TEST(ScanThreads, SamplesAsBuiltAfterTheScan) {
  const struct {
    const char* file;
    Kind kind;
  } cases[] = {
      {"sample.kzd", {LOG_KZ, 0}},           {"nifty_new.log", {LOG_NIFTY, 0}},
      {"oldnif/nifold.log", {LOG_NIFTY, 1}}, {"abcnet.log", {LOG_ABCNET, 0}},
      {"awatalk.log", {LOG_AWATALK, 0}},     {"songs.ksi", {LOG_LYRIC, 0}},
  };
  ASSERT_TRUE(alloc_title_index());
  for (const auto& c : cases) {
    ASSERT_TRUE(g_logFile.open(sample(c.file), StreamMode::Read)) << c.file;
    expect_scan_threads_as_built(c.kind, c.file);
  }
}

TEST(ScanThreads, GeneratedLogsOfEveryKindAsBuiltAfterTheScan) {
  ASSERT_TRUE(alloc_title_index());
  ScratchDir dir;
  unsigned seed = 7;
  for (const Kind& k : KINDS) {
    for (int variant = 0; variant < 2; ++variant) {
      std::string log = threaded_log(k, seed++, 120000);
      if (variant == 1) log.insert(log.size() * 2 / 3, "\x1A");  // the text ends there
      write_bytes(dir.file("log"), log);
      ASSERT_TRUE(g_logFile.open(dir.file("log"), StreamMode::Read));
      const std::string what = "kind " + std::to_string(k.kind) + "/" +
                               std::to_string(k.old_nifty) + " variant " + std::to_string(variant);
      expect_scan_threads_as_built(k, what);
      // The log holds threads to find, but for lyric files.
      const size_t replies = static_cast<size_t>(std::count_if(
          g_titleParents.begin(), g_titleParents.end(), [](uint32_t p) { return p != NO_PARENT; }));
      if (k.kind == LOG_LYRIC) {
        EXPECT_EQ(replies, 0u) << what;
      } else {
        EXPECT_GT(replies, g_titleCount / 8) << what;
      }
    }
  }
}

TEST(ScanThreads, OnlyAScanThatAsksAndEndsDoneLeavesThem) {
  ASSERT_TRUE(alloc_title_index());
  ScratchDir dir;
  write_bytes(dir.file("log"), threaded_log({LOG_AWATALK, 0}, 3, 300000));
  ASSERT_TRUE(g_logFile.open(dir.file("log"), StreamMode::Read));
  g_kind = LOG_AWATALK;
  for (const ScanSplit& split : SPLITS) {
    TitleScanHooks hooks;
    hooks.threads = true;
    ASSERT_EQ(scan_title_index(open_log_rules(), hooks, SweepWidth::WIDEST, split),
              TITLE_SCAN_DONE);
    EXPECT_EQ(g_titleParents.size(), g_titleCount);
    // A scan without them empties those of the scan before.
    ASSERT_EQ(scan_title_index(open_log_rules(), TitleScanHooks{}, SweepWidth::WIDEST, split),
              TITLE_SCAN_DONE);
    EXPECT_TRUE(g_titleParents.empty());
    // An abandoned scan leaves none.
    int polls = 0;
    hooks.context = &polls;
    hooks.abandon = [](void* context) { return ++*static_cast<int*>(context) > 3; };
    ASSERT_EQ(scan_title_index(open_log_rules(), hooks, SweepWidth::WIDEST, split),
              TITLE_SCAN_ABANDONED);
    EXPECT_TRUE(g_titleParents.empty());
    // The threads asked for, then, are built by reading the titles again.
    ASSERT_TRUE(have_message_threads(open_log_rules()));
    EXPECT_EQ(g_titleParents.size(), g_titleCount);
  }
}

}  // namespace
