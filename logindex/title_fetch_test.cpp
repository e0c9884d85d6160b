// Every title fetched is the text of the title line at its index, whatever was read
// before it: a page of titles, a message opened and closed, steps back and forth.
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "logindex/message_access.h"
#include "logindex/title_index.h"
#include "logopen/log_state.h"
#include "tests/reference_scan.h"
#include "tests/test_support.h"

namespace {

// old_nifty picks between the two NIFTY column rules; title_columns_test ignores it for the other
// kinds.
struct Kind {
  int kind, old_nifty;
};
// LOG_NIFTY is listed twice because its old and new titles follow different column rules, so five
// kinds make six entries.
constexpr Kind KINDS[] = {{LOG_KZ, 0},     {LOG_NIFTY, 0},   {LOG_NIFTY, 1},
                          {LOG_ABCNET, 0}, {LOG_AWATALK, 0}, {LOG_LYRIC, 0}};

std::string expected_title(const ReferenceIndex& ref, uint32_t i, int form) {
  return reference_title(ref, i, form == TITLE_SHORT_FORM);
}

// The buffer starts with a marker text, so a fetch that writes nothing fails the comparison
// instead of comparing uninitialised bytes.
std::string fetched(uint32_t i, int form) {
  char text[256] = "(not read)";
  fetch_title_text(open_log_rules(), i, text, form);
  return text;
}

// Opens the log, checks the index against the line-by-line scan and fetches every title
// in the orders the screens do, each compared with the title line's text.
void expect_every_fetch_right(const std::string& path, const Kind& k, const std::string& what) {
  // The reference is built from the path and not from g_logFile, so it does not depend on the
  // stream or the index under test.
  const ReferenceIndex ref = reference_scan(path, k.kind, k.old_nifty);
  ASSERT_TRUE(g_logFile.open(path, StreamMode::Read));
  g_kind = k.kind;
  g_oldNifty = k.old_nifty;
  // TITLE_SCAN_DONE is returned only when at least one title was stored, so n is above zero and
  // the `rng() % n` further down is defined.
  ASSERT_EQ(scan_title_index(open_log_rules(), TitleScanHooks{}), TITLE_SCAN_DONE) << what;
  // Equal counts make every index below n valid in the reference too.
  ASSERT_EQ(g_titleCount, ref.offsets.size()) << what;
  const uint32_t n = g_titleCount;
  // A page from the top, straight after the scan.
  for (uint32_t i = 0; i < n; ++i)
    ASSERT_EQ(fetched(i, TITLE_FULL_FORM), expected_title(ref, i, TITLE_FULL_FORM))
        << what << ", page, title " << i;
  // A message opened, then the next title announced and the list drawn again.
  for (uint32_t i = 0; i < n; ++i) {
    ASSERT_EQ(fetched(i, TITLE_SHORT_FORM), expected_title(ref, i, TITLE_SHORT_FORM))
        << what << ", row of " << i;
    load_body(open_log_rules(), i);
    // The last title has no successor to announce.
    if (i + 1 < n) {
      ASSERT_EQ(fetched(i + 1, TITLE_SHORT_FORM), expected_title(ref, i + 1, TITLE_SHORT_FORM))
          << what << ", after the body of " << i;
    }
    // The body is read again so that the fetch below follows a body read and not the fetch of
    // title i + 1.
    load_body(open_log_rules(), i);
    ASSERT_EQ(fetched(i, TITLE_FULL_FORM), expected_title(ref, i, TITLE_FULL_FORM))
        << what << ", again " << i;
  }
  // Any order.
  std::mt19937 rng(7);
  // The generator has a fixed seed, so a failing step comes up again at the same number on the
  // next run.
  for (int step = 0; step < 300; ++step) {
    const auto i = static_cast<uint32_t>(rng() % n);
    // About one step in three reads a body first; the others go straight from title to title.
    if (rng() % 3 == 0) load_body(open_log_rules(), i);
    ASSERT_EQ(fetched(i, TITLE_FULL_FORM), expected_title(ref, i, TITLE_FULL_FORM))
        << what << ", step " << step << " title " << i;
  }
  // The callers write the next log to the same path, so the stream is closed first.
  g_logFile.close();
}

// Six kinds, eight layouts and four variants make 192 logs. The tables are allocated once, since
// each scan clears them and keeps their memory.
TEST(TitleFetch, EveryTitleOfEveryKindOfLog) {
  ASSERT_TRUE(alloc_title_index());
  ScratchDir dir;
  const std::string path = dir.file("log");
  struct Layout {
    size_t align;
    int shift;
  } layouts[] = {{0, 0},     {4096, 0},  {4096, -1},  {4096, 1},
                 {4096, -2}, {65536, 0}, {65536, -1}, {65536, 2}};
  for (const Kind& k : KINDS)
    for (const Layout& l : layouts)
      for (int variant = 0; variant < 4; ++variant) {
        // Variant 0 is the plain log, and each other variant changes one field of it: 1 drops the
        // final end marker, 2 sets lf_only, 3 sets last_without_lf.
        const TitleLogShape shape{.kind = k.kind,
                                  .old_nifty = k.old_nifty,
                                  .titles = l.align == 65536 ? 6u : 45u,
                                  .align = l.align,
                                  .shift = l.shift,
                                  .final_end_marker = variant != 1,
                                  .lf_only = variant == 2,
                                  .last_without_lf = variant == 3};
        write_bytes(path, generate_title_log(shape));
        // A failed ASSERT leaves only this call, so the loops go on to the next log; the text
        // names the combination that failed.
        expect_every_fetch_right(path, k,
                                 "kind " + std::to_string(k.kind) + "/" +
                                     std::to_string(k.old_nifty) + " align " +
                                     std::to_string(l.align) + std::to_string(l.shift) +
                                     " variant " + std::to_string(variant));
      }
}

TEST(TitleFetch, GeneratedAndBundledLogs) {
  ASSERT_TRUE(alloc_title_index());
  ScratchDir dir;
  const std::string path = dir.file("log");
  unsigned seed = 40;
  for (const Kind& k : KINDS)
    for (int variant = 0; variant < 3; ++variant) {
      // The seed goes up with each log, from 40 to 57 over the 18 logs, so no two share one.
      LogShape shape{.kind = k.kind,
                     .old_nifty = k.old_nifty,
                     .seed = seed++,
                     .bytes = 150000,
                     .lf_only = variant == 1,
                     .end_marker = variant == 2};
      std::string log = generate_log(shape);
      // Variant 0 gets its 1Ah byte here, after the generated text, while variant 2 has the
      // generator write the end marker.
      if (variant == 0) log += "\x1A";
      write_bytes(path, log);
      expect_every_fetch_right(
          path, k,
          "generated kind " + std::to_string(k.kind) + " variant " + std::to_string(variant));
    }
  // Each bundled log is paired with its kind by hand; nothing here detects it from the contents.
  const struct {
    const char* name;
    Kind kind;
  } samples[] = {{"sample.kzd", {LOG_KZ, 0}},           {"nifty_new.log", {LOG_NIFTY, 0}},
                 {"oldnif/nifold.log", {LOG_NIFTY, 1}}, {"abcnet.log", {LOG_ABCNET, 0}},
                 {"awatalk.log", {LOG_AWATALK, 0}},     {"songs.ksi", {LOG_LYRIC, 0}}};
  for (const auto& s : samples) expect_every_fetch_right(sample(s.name), s.kind, s.name);
}

}  // namespace
