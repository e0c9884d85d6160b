#include "logindex/title_index.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "logindex/line_scanner.h"
#include "logindex/message_access.h"
#include "logindex/title_rules.h"
#include "logopen/log_state.h"
#include "tests/line_reads.h"
#include "tests/reference_scan.h"
#include "tests/test_support.h"
#include "text/sjis.h"

namespace {

struct Scan {
  int result;
  std::vector<uint64_t> offsets, lines;
};

Scan scan_file(const std::string& path, int kind, int old_nifty = 0, TitleScanHooks hooks = {},
               SweepWidth width = SweepWidth::WIDEST, const ScanSplit& split = {}) {
  EXPECT_TRUE(alloc_title_index());
  g_kind = kind;
  g_oldNifty = old_nifty;
  EXPECT_TRUE(g_logFile.open(path, StreamMode::Read)) << path;
  Scan s;
  s.result = scan_title_index(open_log_rules(), hooks, width, split);
  EXPECT_EQ(g_titleOffsets.size(), g_titleCount);
  EXPECT_EQ(g_titleLineNumbers.size(), g_titleCount);
  for (uint32_t i = 0; i < g_titleCount; ++i) {
    s.offsets.push_back(g_titleOffsets[i]);
    s.lines.push_back(g_titleLineNumbers[i]);
  }
  return s;
}

Scan scan_bytes(const std::string& bytes, int kind, TitleScanHooks hooks = {}) {
  ScratchDir dir;
  write_bytes(dir.file("log"), bytes);
  Scan s = scan_file(dir.file("log"), kind, 0, hooks);
  return s;
}

// The line found again at an offset of the index.
std::string line_at(uint64_t offset) {
  char buf[LINE_READ_SIZE];
  EXPECT_TRUE(g_logFile.seek(offset));
  size_t n = g_logFile.read_line(buf, sizeof buf);
  return std::string(buf, n);
}

const std::string SUBJECT = "Subject: t\r\n";  // an Awa-talk title line of 12 bytes

TEST(TitleIndex, SamplesOfEveryKind) {
  struct Case {
    const char* file;
    int kind, old_nifty;
    size_t titles;
    std::vector<uint64_t> lines;
  } cases[] = {
      {"sample.kzd", LOG_KZ, 0, 5, {1, 6, 11, 15, 19}},
      {"nifty_new.log", LOG_NIFTY, 0, 5, {5, 13, 17, 23, 27}},
      {"oldnif/nifold.log", LOG_NIFTY, 1, 4, {4, 8, 14, 18}},
      {"abcnet.log", LOG_ABCNET, 0, 5, {6, 10, 15, 20, 23}},
      {"awatalk.log", LOG_AWATALK, 0, 4, {2, 7, 12, 17}},
      {"songs.ksi", LOG_LYRIC, 0, 4, {1, 5, 9, 13}},
  };
  for (const Case& c : cases) {
    Scan s = scan_file(sample(c.file), c.kind, c.old_nifty);
    EXPECT_EQ(s.result, 0) << c.file;
    EXPECT_EQ(s.offsets.size(), c.titles) << c.file;
    EXPECT_EQ(s.lines, c.lines) << c.file;
    // Each offset leads back to a title line, and the raw bytes before it count its line.
    std::string raw = read_bytes(sample(c.file));
    for (size_t i = 0; i < s.offsets.size(); ++i) {
      std::string line = line_at(s.offsets[i]);
      std::memcpy(g_lineBuf, line.c_str(), line.size() + 1);
      EXPECT_TRUE(is_title_line()) << c.file << " title " << i;
      size_t newlines = 0;
      for (size_t k = 0; k < s.offsets[i]; ++k) newlines += raw[k] == '\n';
      EXPECT_EQ(newlines + 1, s.lines[i]) << c.file << " title " << i;
    }
  }
  // The new-layout sample holds no old-layout title, and the reverse.
  EXPECT_EQ(scan_file(sample("nifty_new.log"), LOG_NIFTY, 1).result, 1);
  EXPECT_EQ(scan_file(sample("oldnif/nifold.log"), LOG_NIFTY, 0).result, 1);
}

TEST(TitleIndex, OffsetsAreRawPositionsAndLinesCountReads) {
  // CR LF counts two bytes; a lone CR stays inside its line; a 1200-byte line counts as
  // three reads (510 + 510 + 180).
  std::string log = "first\r\n" + SUBJECT + "body\rstill the same line\r\n" +
                    std::string(1200, 'z') + "\r\n" + SUBJECT + "end\n" + SUBJECT.substr(0, 10);
  Scan s = scan_bytes(log, LOG_AWATALK);
  ASSERT_EQ(s.result, 0);
  const uint32_t first = 7;
  const uint32_t second = first + 12 + 26 + 1202;
  const uint32_t third = second + 12 + 4;
  EXPECT_EQ(s.offsets, (std::vector<uint64_t>{first, second, third}));
  EXPECT_EQ(s.lines, (std::vector<uint64_t>{2, 7, 9}));
}

TEST(TitleIndex, PiecesOfALongLineAreTestedOnTheirOwn) {
  // 600 bytes: a 510-byte piece and a 90-byte piece that begins with "Subject: ".
  std::string log = std::string(510, 'a') + "Subject: in the second piece" +
                    std::string(600 - 510 - 28, 'b') + "\r\n";
  Scan s = scan_bytes(log, LOG_AWATALK);
  ASSERT_EQ(s.result, 0);
  EXPECT_EQ(s.offsets, (std::vector<uint64_t>{510}));
  EXPECT_EQ(s.lines, (std::vector<uint64_t>{2}));
  // A piece that ends in the CR of a CR LF still ends the physical line there.
  std::string exact = std::string(509, 'a') + "\r\n" + SUBJECT;
  s = scan_bytes(exact, LOG_AWATALK);
  EXPECT_EQ(s.offsets, (std::vector<uint64_t>{511}));
  EXPECT_EQ(s.lines, (std::vector<uint64_t>{2}));
}

TEST(TitleIndex, EndOfFileCases) {
  struct Case {
    const char* what;
    std::string log;
    int result;
    std::vector<uint64_t> offsets;
  } cases[] = {
      {"empty file", "", 1, {}},
      {"no title", "just text\r\nmore text\r\n", 1, {}},
      {"only title is the last line, no LF", "text\r\nSubject: last", 0, {6}},
      {"1Ah ends the file", SUBJECT + "\x1a" + SUBJECT, 0, {0}},
      {"1Ah before every title", "text\x1a" + SUBJECT, 1, {}},
      {"1Ah inside a title line", "Subject\x1a: x\r\n", 1, {}},
  };
  for (const Case& c : cases) {
    Scan s = scan_bytes(c.log, LOG_AWATALK);
    EXPECT_EQ(s.result, c.result) << c.what;
    EXPECT_EQ(s.offsets, c.offsets) << c.what;
  }
}

TEST(TitleIndex, AbcNetTitlesOnlyInsideBoardLists) {
  const std::string t = "00021  96/05/10 22:15:03 SUZUKI    subject\r\n";
  const std::string open = "\";r 1-\r\n", close = "\x07 board >\r\n";
  struct Case {
    const char* what;
    std::string log;
    int result;
    std::vector<uint64_t> lines;
  } cases[] = {
      {"no opening line", t + t + close + t, 1, {}},
      {"inside only", t + open + t + "body\r\n" + t + close + t, 0, {3, 5}},
      {"two regions", open + t + close + t + open + t, 0, {2, 6}},
      {"opening line must start the line", " " + open + t, 1, {}},
  };
  for (const Case& c : cases) {
    Scan s = scan_bytes(c.log, LOG_ABCNET);
    EXPECT_EQ(s.result, c.result) << c.what;
    EXPECT_EQ(s.lines, c.lines) << c.what;
  }
}

struct HookLog {
  int polls = 0;
  int abandon_at = -1;  // poll number that answers true
  std::vector<uint32_t> counts;
};

TitleScanHooks hooks_for(HookLog* log) {
  TitleScanHooks h;
  h.context = log;
  h.abandon = [](void* c) {
    HookLog* l = static_cast<HookLog*>(c);
    return ++l->polls == l->abandon_at;
  };
  h.title_found = [](void* c, const FoundTitle& title) {
    static_cast<HookLog*>(c)->counts.push_back(title.count);
  };
  return h;
}

TEST(TitleIndex, HooksArePolledOncePerLine) {
  const std::string log = SUBJECT + "a\r\n" + SUBJECT + "b\r\n";
  HookLog all;
  Scan s = scan_bytes(log, LOG_AWATALK, hooks_for(&all));
  EXPECT_EQ(s.result, 0);
  EXPECT_EQ(all.polls, 5);  // four lines and the read that finds the end
  EXPECT_EQ(all.counts, (std::vector<uint32_t>{1, 2}));

  // Abandoned while the last read is made: every title was found, the result is -1.
  HookLog late;
  late.abandon_at = 5;
  s = scan_bytes(log, LOG_AWATALK, hooks_for(&late));
  EXPECT_EQ(s.result, -1);
  EXPECT_EQ(g_titleCount, 2u);

  HookLog early;
  early.abandon_at = 2;
  s = scan_bytes(log, LOG_AWATALK, hooks_for(&early));
  EXPECT_EQ(s.result, -1);
  EXPECT_EQ(g_titleCount, 1u);

  // With a stride of 2 the hook is asked before lines 2 and 4 only.
  HookLog strided;
  TitleScanHooks h = hooks_for(&strided);
  h.abandon_stride = 2;
  s = scan_bytes(log, LOG_AWATALK, h);
  EXPECT_EQ(s.result, 0);
  EXPECT_EQ(strided.polls, 2);
  HookLog strided_early;
  strided_early.abandon_at = 1;
  h = hooks_for(&strided_early);
  h.abandon_stride = 2;
  s = scan_bytes(log, LOG_AWATALK, h);
  EXPECT_EQ(s.result, -1);
  EXPECT_EQ(g_titleCount, 1u);  // asked before line 2: the first title is in
}

// Read in parts, the hooks run on the calling thread alone: the abandon hook before each
// part is stored, then the titles of the part, then part_stored. Abandoned, the index
// holds the titles of the parts stored before, and the threads are stopped.
TEST(TitleIndex, InPartsTheHooksRunOnTheCallingThread) {
  std::string log;
  for (int i = 0; i < 400; ++i) log += SUBJECT + "body " + std::to_string(i) + "\r\n";
  ScratchDir dir;
  write_bytes(dir.file("log"), log);
  struct Calls {
    std::thread::id caller = std::this_thread::get_id();
    bool elsewhere = false;
    int polls = 0, parts = 0, abandon_at = 0;
    std::vector<uint32_t> counts_at_poll, counts_at_part;
  } calls;
  TitleScanHooks hooks;
  hooks.context = &calls;
  hooks.abandon = [](void* c) {
    Calls& k = *static_cast<Calls*>(c);
    k.elsewhere = k.elsewhere || std::this_thread::get_id() != k.caller;
    k.counts_at_poll.push_back(g_titleCount);
    return ++k.polls == k.abandon_at;
  };
  hooks.title_found = [](void* c, const FoundTitle& t) {
    Calls& k = *static_cast<Calls*>(c);
    k.elsewhere = k.elsewhere || std::this_thread::get_id() != k.caller;
    EXPECT_EQ(t.count, g_titleCount);
  };
  hooks.part_stored = [](void* c, const PartFinds&) {
    Calls& k = *static_cast<Calls*>(c);
    k.elsewhere = k.elsewhere || std::this_thread::get_id() != k.caller;
    k.counts_at_part.push_back(g_titleCount);
    ++k.parts;
  };
  const ScanSplit split{.threads = 3, .part_size = 1000, .min_log_size = 0};
  const size_t parts = (log.size() + 999) / 1000;
  Scan s = scan_file(dir.file("log"), LOG_AWATALK, 0, hooks, SweepWidth::WIDEST, split);
  EXPECT_EQ(s.result, TITLE_SCAN_DONE);
  EXPECT_EQ(s.offsets.size(), 400u);
  EXPECT_FALSE(calls.elsewhere);
  EXPECT_EQ(calls.polls, static_cast<int>(parts));
  EXPECT_EQ(calls.parts, static_cast<int>(parts));
  // Each poll comes before its part is stored: what the part before left.
  for (size_t k = 1; k < parts; ++k)
    EXPECT_EQ(calls.counts_at_poll[k], calls.counts_at_part[k - 1]);

  Calls early;
  early.abandon_at = 5;
  hooks.context = &early;
  const Scan whole = s;
  s = scan_file(dir.file("log"), LOG_AWATALK, 0, hooks, SweepWidth::WIDEST, split);
  EXPECT_EQ(s.result, TITLE_SCAN_ABANDONED);
  EXPECT_EQ(s.offsets.size(), early.counts_at_part.back());
  EXPECT_EQ(early.parts, 4);
  EXPECT_TRUE(std::equal(s.offsets.begin(), s.offsets.end(), whole.offsets.begin()));
}

// Values of every size come back exact: steps within a chunk, a chunk whose values lie
// more than 32 bits apart, values past 32 bits, and a table refilled after a wide chunk.
TEST(TitleTable, HoldsRisingValuesOfAnySize) {
  const uint64_t G4 = uint64_t{1} << 32;
  struct Case {
    const char* what;
    std::vector<uint64_t> values;
  } cases[] = {
      {"small steps", {0, 12, 24, 4000}},
      {"across 4 GiB in one chunk", {0, 100, G4 - 1, G4, G4 + 5, 3 * G4 + 7}},
      {"all past 4 GiB", {5 * G4, 5 * G4 + 1, 5 * G4 + 600}},
      {"at the top", {UINT64_MAX - 2, UINT64_MAX - 1, UINT64_MAX}},
      {"equal values", {7, 7, 7}},
  };
  TitleTable t;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.clear();
    for (uint64_t v : c.values) ASSERT_TRUE(t.append(v));
    ASSERT_EQ(t.size(), c.values.size());
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(t[i], c.values[i]) << i;
  }
  // Several chunks, some of them wide: every entry stays where it was put.
  t.clear();
  std::vector<uint64_t> values;
  for (uint64_t i = 0; i < 3 * uint64_t{TitleTable::CHUNK_ENTRIES} + 5; ++i)
    values.push_back(i < TitleTable::CHUNK_ENTRIES ? i * 3 : i * (G4 / 1000));
  for (uint64_t v : values) ASSERT_TRUE(t.append(v));
  for (size_t i = 0; i < values.size(); ++i) ASSERT_EQ(t[i], values[i]) << i;
  t.release();
  EXPECT_EQ(t.size(), 0u);
  EXPECT_EQ(t.capacity(), 0u);
}

// Entries placed, written through their runs on another thread and committed, read back
// as appended ones do, and appending goes on after them. A stretch that would not fit in
// steps is refused, and appended instead.
TEST(TitleTable, PlacedEntriesReadBackAsAppendedOnes) {
  const uint64_t G4 = uint64_t{1} << 32;
  const uint64_t CHUNK = TitleTable::CHUNK_ENTRIES;
  TitleTable t;
  std::vector<uint64_t> values;
  enum How { PLACED, APPENDED, REFUSED };  // refused: then appended
  // Adds `n` values from `first`, `step` apart.
  const auto add = [&](uint64_t n, uint64_t first, uint64_t step, How how) {
    SCOPED_TRACE(values.size());
    const uint64_t from = values.size();
    for (uint64_t k = 0; k < n; ++k) values.push_back(first + k * step);
    std::vector<TitleTable::Run> runs;
    const auto at = [&](uint64_t i) { return values[i]; };
    if (how != APPENDED) {
      ASSERT_EQ(t.place(from, n, values.back(), at, runs), how == PLACED);
    }
    if (how != PLACED) {
      for (uint64_t i = from; i < values.size(); ++i) ASSERT_TRUE(t.append(values[i]));
      return;
    }
    std::thread writer([&] {
      for (const TitleTable::Run& r : runs)
        for (uint64_t i = r.first; i < r.first + r.count; ++i) r.put(i, values[i]);
    });
    writer.join();
    t.commit(values.size());
  };
  add(5, 100, 3, PLACED);                 // from the start
  add(CHUNK, 200, 7, PLACED);             // from mid-chunk across a chunk's end
  add(3, 200 + 7 * CHUNK, 1, APPENDED);   // after placed ones
  add(2 * CHUNK + 9, 900000, 2, PLACED);  // over whole chunks
  add(4, 2 * G4, 1, REFUSED);             // too far from the chunk's base: held whole
  add(6, 2 * G4 + 10, 1, REFUSED);        // the chunk is held whole
  add(CHUNK, 3 * G4, 5, APPENDED);        // to the chunk's end, then steps again from there
  add(10, 3 * G4 + 5 * CHUNK, 1, PLACED);
  ASSERT_EQ(t.size(), values.size());
  for (size_t i = 0; i < values.size(); ++i) ASSERT_EQ(t[i], values[i]) << i;
}

// A sparse log past 4 GiB: a title on either side of the 4 GiB line is indexed, at its
// true offset, and leads back to its line.
TEST(TitleIndex, ASparseLogPastFourGibIndexesWhole) {
  ScratchDir dir;
  const std::string path = dir.file("sparse.txt");
  const uint64_t far = (uint64_t{1} << 32) + 4096;
  {
    std::string head = SUBJECT + "body\r\n";
    write_bytes(path, head);
    FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    // The hole reads as NUL bytes; a line end before the far title starts its line.
    ASSERT_EQ(fseeko(f, static_cast<off_t>(far - 2), SEEK_SET), 0);
    const std::string tail = "\r\nSubject: far\r\nlast body\r\n";
    ASSERT_EQ(std::fwrite(tail.data(), 1, tail.size(), f), tail.size());
    ASSERT_EQ(std::fclose(f), 0);
  }
  Scan s = scan_file(path, LOG_AWATALK);
  ASSERT_EQ(s.result, TITLE_SCAN_DONE);
  ASSERT_EQ(s.offsets, (std::vector<uint64_t>{0, far}));
  EXPECT_EQ(line_at(s.offsets[1]), "Subject: far\n");
  EXPECT_GT(s.lines[1], uint64_t{1} << 23);  // the hole counts in pieces of 510 bytes
  g_logFile.close();
}

TEST(TitleIndex, AMillionTitlesAreIndexedWhole) {
  ScratchDir dir;
  const uint32_t count = 1000000;
  {
    std::string log;
    log.reserve(size_t{count} * SUBJECT.size() + 16);
    for (uint32_t i = 0; i < count; ++i) log += SUBJECT;
    log += "tail\r\n";
    write_bytes(dir.file("big"), log);
  }
  Scan s = scan_file(dir.file("big"), LOG_AWATALK);
  ASSERT_EQ(s.result, 0);
  ASSERT_EQ(g_titleCount, count);
  for (uint32_t i : {0u, 1u, MAX_TITLES - 1, MAX_TITLES, MAX_TITLES + 1, 654321u, count - 1}) {
    EXPECT_EQ(g_titleOffsets[i], uint64_t{i} * 12) << i;
    EXPECT_EQ(g_titleLineNumbers[i], uint64_t{i} + 1) << i;
  }
  // The tables hold about 4 bytes per title each: at most one chunk more than needed.
  EXPECT_LE(g_titleOffsets.capacity(), uint64_t{count} + TitleTable::CHUNK_ENTRIES);
  EXPECT_LE(g_titleLineNumbers.capacity(), uint64_t{count} + TitleTable::CHUNK_ENTRIES);

  // The next log refills the index from entry 0.
  s = scan_bytes("x\r\n" + SUBJECT, LOG_AWATALK);
  EXPECT_EQ(g_titleCount, 1u);
  EXPECT_EQ(g_titleOffsets[0], 3u);
}

TEST(TitleIndex, AHundredMegabyteLine) {
  ScratchDir dir;
  const size_t size = 100u << 20;
  {
    std::ofstream f(dir.file("huge"), std::ios::binary);
    std::string block(1 << 20, 'y');
    for (size_t done = 0; done < size; done += block.size())
      f.write(block.data(), static_cast<std::streamsize>(block.size()));
    f << "\r\n" << SUBJECT;
  }
  Scan s = scan_file(dir.file("huge"), LOG_AWATALK);
  ASSERT_EQ(s.result, 0);
  const uint32_t pieces = static_cast<uint32_t>((size + 509) / 510);
  EXPECT_EQ(s.lines, (std::vector<uint64_t>{pieces + 1}));
  EXPECT_EQ(s.offsets, (std::vector<uint64_t>{size + 2}));
}

TEST(TitleIndex, BinaryDataNeverBreaksTheScan) {
  std::mt19937 rng(12345);
  for (int kind = LOG_KZ; kind <= LOG_LYRIC; ++kind) {
    std::string log(300000, '\0');
    for (char& c : log) c = static_cast<char>(rng());
    // Some lines that are titles of most kinds, among the noise.
    log.replace(1000, SUBJECT.size(), SUBJECT);
    Scan s = scan_bytes(log, kind);
    EXPECT_TRUE(s.result == 0 || s.result == 1);
    for (size_t i = 1; i < s.offsets.size(); ++i) {
      EXPECT_LT(s.offsets[i - 1], s.offsets[i]);
      EXPECT_LT(s.lines[i - 1], s.lines[i]);
    }
  }
}

// The index and each title's line as the scan hands it over, against the line-by-line
// scan of the reference.
void expect_same_index_by(const std::string& path, int kind, int old_nifty, const std::string& what,
                          SweepWidth width, const ScanSplit& split = {});

// By the widest sweep and by the byte-by-byte one, and split into parts read side by side:
// parts of a few blocks, and parts shorter than many lines (some of them empty).
void expect_same_index(const std::string& path, int kind, int old_nifty, const std::string& what,
                       bool small_parts = true) {
  expect_same_index_by(path, kind, old_nifty, what, SweepWidth::WIDEST);
  expect_same_index_by(path, kind, old_nifty, what + ", byte by byte", SweepWidth::SCALAR);
  expect_same_index_by(path, kind, old_nifty, what + ", in parts", SweepWidth::WIDEST,
                       ScanSplit{.threads = 3, .part_size = 3 * 65536 + 77, .min_log_size = 0});
  if (small_parts)
    expect_same_index_by(path, kind, old_nifty, what + ", in small parts", SweepWidth::SCALAR,
                         ScanSplit{.threads = 4, .part_size = 333, .min_log_size = 0});
}

void expect_same_index_by(const std::string& path, int kind, int old_nifty, const std::string& what,
                          SweepWidth width, const ScanSplit& split) {
  const ReferenceIndex expected = reference_scan(path, kind, old_nifty);
  struct Seen {
    std::vector<std::string> lines;
    std::vector<uint64_t> offsets, line_numbers;
    std::string rows;
    uint64_t row_count = 0;
  } seen;
  TitleScanHooks hooks;
  hooks.context = &seen;
  hooks.title_found = [](void* context, const FoundTitle& title) {
    // The line as a read stores it: a CR LF end as LF.
    char line[LINE_READ_SIZE];
    copy_piece(LinePiece{.text = title.text,
                         .length = title.length,
                         .offset = title.offset,
                         .cr_lf = title.cr_lf},
               line);
    Seen& s = *static_cast<Seen*>(context);
    s.lines.emplace_back(line);
    s.offsets.push_back(title.offset);
    s.line_numbers.push_back(title.line_number);
  };
  // Rows made of the titles where the scan makes them, handed over in order.
  hooks.row_head = [](const void*, uint64_t index, uint64_t line_number, char* out) {
    const std::string head = std::to_string(index) + " " + std::to_string(line_number) + " ";
    std::memcpy(out, head.data(), head.size());
    return head.size();
  };
  hooks.row_tail = [](const void*, const FoundTitle& title, char* out) {
    const std::string tail =
        std::to_string(title.offset) + " " + std::to_string(title.length) + "\n";
    std::memcpy(out, tail.data(), tail.size());
    return tail.size();
  };
  hooks.take_rows = [](void* context, std::string& rows, uint64_t count) {
    Seen& s = *static_cast<Seen*>(context);
    s.rows += rows;
    s.row_count += count;
  };
  Scan s = scan_file(path, kind, old_nifty, hooks, width, split);
  EXPECT_EQ(s.result, expected.offsets.empty() ? 1 : 0) << what;
  ASSERT_EQ(s.offsets.size(), expected.offsets.size()) << what;
  for (size_t i = 0; i < s.offsets.size(); ++i) {
    ASSERT_EQ(s.offsets[i], expected.offsets[i]) << what << ", title " << i;
    ASSERT_EQ(s.lines[i], expected.lines[i]) << what << ", title " << i;
    ASSERT_EQ(seen.offsets[i], expected.offsets[i]) << what << ", title " << i;
    ASSERT_EQ(seen.line_numbers[i], expected.lines[i]) << what << ", title " << i;
    // The hook's copy stops at a zero byte; the title rules allow none in a title's first
    // bytes, and the rest is compared up to there.
    const std::string& line = expected.title_lines[i];
    ASSERT_EQ(seen.lines[i], line.substr(0, line.find('\0'))) << what << ", title " << i;
  }
  std::string rows;
  for (size_t i = 0; i < expected.offsets.size(); ++i)
    rows += std::to_string(i) + " " + std::to_string(expected.lines[i]) + " " +
            std::to_string(expected.offsets[i]) + " " +
            std::to_string(expected.title_lines[i].size()) + "\n";
  EXPECT_EQ(seen.row_count, expected.offsets.size()) << what;
  EXPECT_TRUE(seen.rows == rows) << what;
  if (split.threads < 2) return;

  // Without a hook that wants each title, the reading threads write the tables: with
  // rows to make, and with nothing else to do.
  for (const bool with_rows : {true, false}) {
    const std::string how = what + (with_rows ? ", tables and rows" : ", tables alone");
    seen = Seen{};
    hooks.title_found = nullptr;
    if (!with_rows) hooks.row_head = nullptr, hooks.row_tail = nullptr, hooks.take_rows = nullptr;
    s = scan_file(path, kind, old_nifty, hooks, width, split);
    EXPECT_EQ(s.result, expected.offsets.empty() ? 1 : 0) << how;
    EXPECT_TRUE(s.offsets == expected.offsets) << how;
    EXPECT_TRUE(s.lines == expected.lines) << how;
    EXPECT_TRUE(seen.rows == (with_rows ? rows : std::string())) << how;
  }
}

TEST(TitleIndex, EveryKindMatchesTheLineByLineScan) {
  struct Kind {
    int kind, old_nifty;
  } kinds[] = {{LOG_KZ, 0},     {LOG_NIFTY, 0},   {LOG_NIFTY, 1},
               {LOG_ABCNET, 0}, {LOG_AWATALK, 0}, {LOG_LYRIC, 0}};
  ScratchDir dir;
  unsigned seed = 100;
  for (const Kind& k : kinds) {
    for (int variant = 0; variant < 4; ++variant) {
      LogShape shape{.kind = k.kind,
                     .old_nifty = k.old_nifty,
                     .seed = seed++,
                     .bytes = 300000,
                     .lf_only = variant == 1,
                     .end_marker = variant == 2,
                     .last_without_lf = variant != 3};
      write_bytes(dir.file("log"), generate_log(shape));
      expect_same_index(dir.file("log"), k.kind, k.old_nifty,
                        "kind " + std::to_string(k.kind) + " variant " + std::to_string(variant));
    }
  }
}

TEST(TitleIndex, TitleLinesAcrossTheBlockEndAtEveryOffset) {
  constexpr size_t BLOCK = TextStream::BUFFER_SIZE;
  struct Kind {
    int kind, old_nifty;
  } kinds[] = {{LOG_KZ, 0},     {LOG_NIFTY, 0},   {LOG_NIFTY, 1},
               {LOG_ABCNET, 0}, {LOG_AWATALK, 0}, {LOG_LYRIC, 0}};
  ScratchDir dir;
  for (const Kind& k : kinds) {
    const std::string title = title_line_of(k.kind, k.old_nifty, 7) + "\r\n";
    for (size_t s = 1; s <= title.size() + 1; ++s) {
      std::string log = k.kind == LOG_ABCNET ? "\";r\r\n" : "";
      log += title_line_of(k.kind, k.old_nifty, 1) + "\r\n";
      while (log.size() + 100 < BLOCK - s) log += std::string(97, 'b') + "\r\n";
      log += std::string(BLOCK - s - log.size() - 2, 'c') + "\r\n";
      log += title + title_line_of(k.kind, k.old_nifty, 8);
      write_bytes(dir.file("log"), log);
      // Small parts (hundreds of them) at every eighth offset: enough for the slower builds.
      expect_same_index(dir.file("log"), k.kind, k.old_nifty,
                        "kind " + std::to_string(k.kind) + " at " + std::to_string(s), s % 8 == 1);
    }
  }
}

// Random lines whose first byte (and byte 80) takes every value in turn, titles and
// titles one byte off among them, with zeros, lone CRs, lines cut into pieces and a 1Ah.
std::string random_log(std::mt19937& rng, int kind, int old_nifty, size_t size, bool marker) {
  std::string log = kind == LOG_ABCNET ? "\";r\r\n" : "";
  unsigned first = 0;
  while (log.size() < size) {
    std::string line;
    switch (rng() % 4) {
      case 0: line = title_line_of(kind, old_nifty, static_cast<unsigned>(rng() % 100000)); break;
      case 1:
        line = title_line_of(kind, old_nifty, static_cast<unsigned>(rng() % 100000));
        line[rng() % std::min<size_t>(line.size(), 90)] = static_cast<char>(rng());
        break;
      default: {
        line.resize(rng() % 8 == 0 ? 400 + rng() % 800 : rng() % 120);
        for (char& c : line) c = static_cast<char>(rng());
      }
    }
    if (!line.empty()) line[0] = static_cast<char>(first++ % 256);
    if (line.size() > 80 && rng() % 2) line[80] = static_cast<char>(first * 7 % 256);
    if (kind == LOG_ABCNET && rng() % 40 == 0) line = rng() % 2 ? "\";r" : "\x07";
    if (marker && rng() % 4000 == 0) line += '\x1A';
    log += line + (rng() % 3 ? "\r\n" : "\n");
  }
  return log;
}

TEST(TitleIndex, RandomBytesOfEveryFirstByteMatchTheLineByLineScan) {
  struct Kind {
    int kind, old_nifty;
  } kinds[] = {{LOG_KZ, 0},     {LOG_NIFTY, 0},   {LOG_NIFTY, 1},
               {LOG_ABCNET, 0}, {LOG_AWATALK, 0}, {LOG_LYRIC, 0}};
  std::mt19937 rng(99);
  ScratchDir dir;
  for (const Kind& k : kinds) {
    for (int variant = 0; variant < 3; ++variant) {
      write_bytes(dir.file("log"), random_log(rng, k.kind, k.old_nifty, 200000, variant == 2));
      expect_same_index(dir.file("log"), k.kind, k.old_nifty,
                        "kind " + std::to_string(k.kind) + " random " + std::to_string(variant));
    }
  }
}

TEST(TitleIndex, StopsAfterTheTitlesAskedFor) {
  std::string log;
  for (int i = 0; i < 50; ++i) log += SUBJECT + "body\r\n";
  TitleScanHooks hooks;
  hooks.stop_after = 3;
  Scan s = scan_bytes(log, LOG_AWATALK, hooks);
  EXPECT_EQ(s.result, 0);
  EXPECT_EQ(s.offsets, (std::vector<uint64_t>{0, 18, 36}));
  hooks.stop_after = 0;  // at least the first title is always stored
  EXPECT_EQ(scan_bytes(log, LOG_AWATALK, hooks).offsets.size(), 1u);
  hooks.stop_after = 1000;
  EXPECT_EQ(scan_bytes(log, LOG_AWATALK, hooks).offsets.size(), 50u);
}

TEST(TitleIndex, ReservesTheFirstCapacity) {
  int failed = -1;
  EXPECT_TRUE(alloc_title_index(&failed));
  EXPECT_EQ(failed, 0);
  EXPECT_GE(g_titleOffsets.capacity(), MAX_TITLES);
  EXPECT_GE(g_titleLineNumbers.capacity(), MAX_TITLES);
}

}  // namespace
