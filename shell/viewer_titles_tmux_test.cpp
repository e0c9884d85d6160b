// The viewer's titles on real terminals: tanlog runs in a tmux pane under each test TERM,
// and every row of the title list, page after page, and the reading screen's title row
// are compared with the titles the plain scan of the log reads, also after a message was
// opened and closed.
#include <algorithm>
#include <gtest/gtest.h>
#include <string>

#include "logopen/log_state.h"
#include "tests/reference_scan.h"
#include "tests/test_support.h"
#include "tests/tmux_pane.h"
#include "text/shell_quote.h"

namespace {

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A title row without the frame and trailing blanks.
std::string row_content(std::string s, bool framed) {
  const std::string edge = "│";
  if (framed && s.rfind(edge, 0) == 0) s.erase(0, edge.size());
  if (framed && s.size() >= edge.size() &&
      s.compare(s.size() - edge.size(), edge.size(), edge) == 0)
    s.erase(s.size() - edge.size());
  return trimmed(s);
}

struct LogCase {
  const char* name;
  const char* option;
  int kind, old_nifty;
  std::string bytes;  // empty: the sample of that name
};

class TitlesOnTerminal : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
  }
  ScratchDir dir_;
};

// The rows of the page from `top` as the pane shows them match the index's titles, each
// after its read marks (on by default): the messages below `read_end` read, "*" before
// the others.
bool page_matches(const TmuxPane& pane, const ReferenceIndex& ref, uint32_t top, bool wide,
                  uint32_t read_end, std::string* diff) {
  for (int r = 0; r < 19; ++r) {
    const uint32_t i = top + static_cast<uint32_t>(r);
    const std::string marks = i < read_end ? "  " : "* ";
    const std::string want =
        i < ref.title_lines.size()
            ? trimmed(marks + reference_title_utf8(ref, i, false, (wide ? 80 : 78) - 2))
            : "";
    const std::string got = row_content(pane.row(5 + r), !wide);
    if (got != want) {
      *diff = "row " + std::to_string(5 + r) + " shows \"" + got + "\", title " +
              std::to_string(i) + " is \"" + want + "\"";
      return false;
    }
  }
  return true;
}

TEST_P(TitlesOnTerminal, EveryRowIsTheIndexTitle) {
  const LogCase logs[] = {
      {"sample.kzd", "/kzd", LOG_KZ, 0, ""},
      {"nifty_new.log", "/nif", LOG_NIFTY, 0, ""},
      {"awatalk.log", "/awa", LOG_AWATALK, 0, ""},
      {"abcnet.log", "/abc", LOG_ABCNET, 0, ""},
      {"short.kzd", "/kzd", LOG_KZ, 0,
       generate_title_log({.kind = LOG_KZ, .titles = 45, .final_end_marker = true})},
      {"pages.log", "/nif", LOG_NIFTY, 0,
       generate_title_log(
           {.kind = LOG_NIFTY, .titles = 40, .align = 4096, .final_end_marker = true})},
  };
  for (const LogCase& c : logs) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.file(c.name);
    write_bytes(path, c.bytes.empty() ? read_bytes(sample(c.name)) : c.bytes);
    const ReferenceIndex ref = reference_scan(path, c.kind, c.old_nifty);
    ASSERT_FALSE(ref.title_lines.empty());
    const auto count = static_cast<uint32_t>(ref.title_lines.size());
    const bool wide = c.kind == LOG_NIFTY;
    TmuxPane pane("export TERM=" + std::string(GetParam()) +
                  "; TANLOG_SPEECH=none TNL_HIST= VQDEF=/nonexistent " + shell_quote(TANLOG_BIN) +
                  " " + c.option + " " + shell_quote(path) + "; echo EXIT=$?; sleep 60");
    ASSERT_TRUE(pane.started());
    std::string diff;
    uint32_t read_end = 0;
    const auto shows_page = [&](uint32_t top) {
      return pane.wait_for(
          [&](const std::string&) { return page_matches(pane, ref, top, wide, read_end, &diff); },
          5000);
    };
    ASSERT_TRUE(shows_page(0)) << diff << "\n" << pane.screen();

    // Page by page to the end.
    uint32_t top = 0;
    while (top + 19 < count) {
      top += 18;
      pane.type("PageDown");
      ASSERT_TRUE(shows_page(top)) << diff << "\n" << pane.screen();
    }
    // Back to the first page; the first message opened, the next one stepped to, and
    // the list shown again: each title row, and the page, are the index's.
    while (top > 0) {
      top = top > 18 ? top - 18 : 0;
      pane.type("PageUp");
      ASSERT_TRUE(shows_page(top)) << diff << "\n" << pane.screen();
    }
    for (uint32_t m = 0; m < std::min<uint32_t>(count, 3); ++m) {
      const std::string title = trimmed(reference_title_utf8(ref, m, false, 78));
      if (m == 0) pane.type("Enter");
      ASSERT_TRUE(pane.wait_for(
          [&](const std::string&) { return row_content(pane.row(3), true) == title; }, 5000))
          << "message " << m << " should show \"" << title << "\"\n"
          << pane.screen();
      // Step on: the last page of the message, then the next message.
      if (m + 1 < std::min<uint32_t>(count, 3))
        for (int k = 0; k < 40 && row_content(pane.row(3), true) == title; ++k) pane.type("Right");
    }
    pane.type("Enter");
    read_end = std::min<uint32_t>(count, 3);  // the messages opened
    ASSERT_TRUE(shows_page(0)) << diff << "\n" << pane.screen();
    pane.key("q");
    ASSERT_TRUE(pane.wait_for_text("EXIT=0")) << pane.screen();
  }
}

INSTANTIATE_TEST_SUITE_P(Terms, TitlesOnTerminal, testing::ValuesIn(TEST_TERMINALS),
                         terminal_test_name);

}  // namespace
