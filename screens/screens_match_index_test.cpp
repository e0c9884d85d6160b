// What the screens show and say of each title is the title at that index: the list's
// pages (after the read marks, on by default), the reading screen's title row, the title spoken
// under the bar and the one announced on stepping to the next message, the clip and the reply file;
// for generated logs of every kind and the bundled samples. A user at the headless console looks at
// the screen at every wait for a key, checks it against the plain scan of the log, and types the
// next key.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "logindex/message_access.h"
#include "screens/reading_screen.h"
#include "screens/title_list.h"
#include "tests/reference_scan.h"
#include "tests/screen_fixture.h"
#include "text/shell_quote.h"

namespace {

// A user in front of the headless console: at every wait for a key with nothing typed,
// `next` looks at the screen and gives the keys to type. Polls (no wait) find nothing.
class UserAtConsole final : public ConsoleInFront {
 public:
  UserAtConsole(HeadlessConsole& inner, std::function<std::vector<KeyCode>()> next)
      : ConsoleInFront(inner), next_(std::move(next)) {}

  void read_keys(int timeout_ms, std::vector<KeyEvent>& keys) override {
    if (timeout_ms > 0 && inner_.keys_left() == 0) inner_.add_keys(next_());
    ConsoleInFront::read_keys(timeout_ms, keys);
  }

 private:
  std::function<std::vector<KeyCode>()> next_;
};

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string title_of(const ReferenceIndex& ref, uint32_t i, bool short_form, int width) {
  return reference_title_utf8(ref, i, short_form, width);
}

bool wide_kind() { return g_kind == LOG_NIFTY || g_kind == LOG_LYRIC; }

// The text of a title row as the screen shows it, without the frame and trailing blanks.
std::string row_content(const ScreenFixture& f, int row, bool framed) {
  std::string s = f.row(row);
  const std::string edge = "│";
  if (framed && s.rfind(edge, 0) == 0) s.erase(0, edge.size());
  if (framed && s.size() >= edge.size() &&
      s.compare(s.size() - edge.size(), edge.size(), edge) == 0)
    s.erase(s.size() - edge.size());
  return trimmed(s);
}

// The list's page from `top`: every row the read marks (the messages below `read_end`
// read, "*" before the others) and the title at its index in the row's width after them,
// the rows after the last title empty, and the bar on the cursor's row.
void expect_page(const ScreenFixture& f, const ReferenceIndex& ref, uint32_t top, uint32_t cursor,
                 bool short_form, uint32_t read_end, const std::string& what) {
  const int rows = g_screenLines - 6;
  const int width = (wide_kind() ? 80 : 78) - 2;
  for (int r = 0; r < rows; ++r) {
    const uint32_t i = top + static_cast<uint32_t>(r);
    const std::string marks = i < read_end ? "  " : "* ";
    const std::string want =
        i < ref.title_lines.size() ? trimmed(marks + title_of(ref, i, short_form, width)) : "";
    ASSERT_EQ(row_content(f, 5 + r, !wide_kind()), want)
        << what << ": row " << 5 + r << " of the page from " << top;
  }
  const int bar = static_cast<int>(cursor - top) + 5;
  EXPECT_TRUE(attr_at(wide_kind() ? 1 : 2, bar) & ATTR_REVERSE) << what << ": bar on " << bar;
}

// The reading screen's title row: the title of message m, cut to 78 bytes.
void expect_title_row(const ScreenFixture& f, const ReferenceIndex& ref, uint32_t m,
                      const std::string& what) {
  ASSERT_EQ(row_content(f, 3, true), trimmed(title_of(ref, m, true, 78)))
      << what << ": title row of message " << m;
}

struct Kind {
  int kind, old_nifty;
};

// Opens and scans the log as the viewer does, and scans it the plain way as well.
ReferenceIndex open_log(const std::string& path, const Kind& k) {
  g_logFile.close();
  EXPECT_TRUE(g_logFile.open(path, StreamMode::Read)) << path;
  g_kind = k.kind;
  g_oldNifty = k.old_nifty;
  g_fileName = path;
  EXPECT_EQ(scan_title_index(open_log_rules(), TitleScanHooks{}), TITLE_SCAN_DONE) << path;
  ReferenceIndex ref = reference_scan(path, k.kind, k.old_nifty);
  EXPECT_EQ(g_titleCount, ref.offsets.size()) << path;
  return ref;
}

// Pages forward to the last page and back to the first, checking every page.
void page_through_the_list(const std::string& path, const Kind& k, const std::string& what) {
  ScreenFixture f;
  const ReferenceIndex ref = open_log(path, k);
  if (::testing::Test::HasFailure()) return;
  const uint32_t count = g_titleCount;
  const auto per_page = static_cast<uint32_t>(g_screenLines - 6);
  uint32_t top = 0, cursor = 0;
  bool forward = true;
  int pages = 0;
  UserAtConsole user(f.console(), [&]() -> std::vector<KeyCode> {
    if (::testing::Test::HasFatalFailure() || ++pages > 1000) return {KEY_ESC};
    expect_page(f, ref, top, cursor, false, 0, what);
    const uint32_t next = std::min(top + per_page, count);
    if (forward && next < count) {
      top = cursor = next - 1;  // the last title of the page begins the next one
      return {KEY_ROLL_UP};
    }
    forward = false;
    if (cursor == 0) return {KEY_ESC};
    const uint32_t step = per_page - 1;
    top = cursor = cursor > step ? cursor - step : 0;
    return {KEY_ROLL_DOWN};
  });
  draw_main_screen();
  EXPECT_EQ(run_title_list(), KEY_ESC) << what;
  if (count > per_page) {
    EXPECT_GT(pages, 2) << what;
  }
}

constexpr KeyCode KEY_SHIFT_P = 0x1950, KEY_R = 0x1372;

// The reply command for the open log's kind, when it has one: it copies the reply file
// it is given to `copy`.
bool set_reply_command(const std::string& copy) {
  for (std::string& c : g_replyCommand) c.clear();
  const int slot = g_kind == LOG_NIFTY     ? 0
                   : g_kind == LOG_ABCNET  ? 1
                   : g_kind == LOG_AWATALK ? 2
                                           : -1;
  if (slot < 0) return false;
  g_replyCommand[slot] = "sh -c " + shell_quote("cat \"$0\" > " + shell_quote(copy));
  return true;
}

// Up to n bytes of a file from `offset` on (a clip grows long: it is not read whole).
std::string bytes_at(const std::string& path, size_t offset, size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::string out(n, '\0');
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(out.data(), static_cast<std::streamsize>(n));
  out.resize(static_cast<size_t>(in.gcount()));
  return out;
}

size_t size_of(const std::string& path) {
  std::error_code e;
  const auto size = std::filesystem::file_size(path, e);
  return e ? 0 : static_cast<size_t>(size);
}

// Down through every title, the title under the bar spoken at each move; each message
// opened (its title row checked), added to the collecting clip and answered, each with
// its title, and closed again.
void open_every_message(const std::string& path, const Kind& k, const std::string& what) {
  ScreenFixture f;
  const std::string speech = f.use_speech_log();
  g_vdmStop = 1;  // no automatic reading: the user steps
  g_speakList = 1;
  const ReferenceIndex ref = open_log(path, k);
  if (::testing::Test::HasFailure()) return;
  const std::string clip = g_clipBase + ".txt";
  const std::string reply_copy = f.dir().file("reply copy");
  const bool replies = set_reply_command(reply_copy);
  const uint32_t count = g_titleCount;
  const auto per_page = static_cast<uint32_t>(g_screenLines - 6);
  uint32_t top = 0, cursor = 0;
  size_t clip_size = 0;
  enum class At { LIST, MESSAGE, CLIPPED, ANSWERED, LIST_AGAIN } at = At::LIST;
  int looks = 0;
  UserAtConsole user(f.console(), [&]() -> std::vector<KeyCode> {
    if (::testing::Test::HasFatalFailure() || ++looks > 20000) return {KEY_ESC};
    switch (at) {
      case At::MESSAGE:
        expect_title_row(f, ref, cursor, what);
        clip_size = size_of(clip);
        at = At::CLIPPED;
        return {KEY_SHIFT_P};
      case At::CLIPPED:
        expect_title_row(f, ref, cursor, what);
        {
          const std::string title = reference_title(ref, cursor, true, 78) + "\r\n";
          EXPECT_EQ(bytes_at(clip, clip_size, title.size()), title)
              << what << ": clip of message " << cursor;
        }
        // A command is started for the first messages and the last one only: each costs
        // a shell.
        if (replies && (cursor < 2 || cursor + 1 == count)) {
          unlink(reply_copy.c_str());
          at = At::ANSWERED;
          return {KEY_R};
        }
        at = At::LIST_AGAIN;
        return {KEY_RETURN};
      case At::ANSWERED:
        expect_title_row(f, ref, cursor, what);
        {
          const std::string title = reference_title(ref, cursor, false, 78) + "\r\n";
          EXPECT_EQ(bytes_at(reply_copy, 0, title.size()), title)
              << what << ": reply file of message " << cursor;
        }
        at = At::LIST_AGAIN;
        return {KEY_RETURN};
      case At::LIST:
      case At::LIST_AGAIN: break;
    }
    // The messages opened so far are read: those above the bar, and the one under it
    // once it has been opened.
    const uint32_t read_end = at == At::LIST ? cursor : cursor + 1;
    expect_page(f, ref, top, cursor, true, read_end, what);
    const std::vector<std::string> said = spoken_texts(speech);
    const std::string unread = at == At::LIST ? "未読 " : "";
    EXPECT_TRUE(!said.empty() && said.back() == unread + title_of(ref, cursor, true, 0))
        << what << ": spoken under the bar on " << cursor << ": "
        << (said.empty() ? "nothing" : said.back());
    if (at == At::LIST) {
      at = At::MESSAGE;
      return {KEY_RETURN};
    }
    if (cursor + 1 == count) return {KEY_ESC};
    at = At::LIST;
    ++cursor;
    if (cursor >= top + per_page) ++top;
    return {KEY_DOWN};
  });
  draw_main_screen();
  EXPECT_EQ(run_title_list(), KEY_ESC) << what;
  EXPECT_EQ(g_savedTitle, count - 1) << what;
  for (std::string& c : g_replyCommand) c.clear();
}

// From the first message → until the last: each step announces "たいとる:" and the new
// title, and the reading screen's title row shows the message the step reached.
void step_through_the_messages(const std::string& path, const Kind& k, const std::string& what) {
  ScreenFixture f;
  const std::string speech = f.use_speech_log();
  g_vdmStop = 1;
  const ReferenceIndex ref = open_log(path, k);
  if (::testing::Test::HasFailure()) return;
  const uint32_t count = g_titleCount;
  bool opened = false;
  int looks = 0;
  uint32_t message = 0;
  UserAtConsole user(f.console(), [&]() -> std::vector<KeyCode> {
    if (::testing::Test::HasFatalFailure() || ++looks > 20000) return {KEY_ESC};
    if (!opened) {
      opened = true;
      return {KEY_RETURN};
    }
    // The message reached is the number of titles announced so far.
    const std::vector<std::string> said = spoken_texts(speech);
    const std::string label = "たいとる:";
    uint32_t announced = 0;
    for (size_t n = 0; n < said.size(); ++n) {
      if (said[n] != label) continue;
      ++announced;
      // Each step reaches a message not read yet.
      EXPECT_TRUE(n + 1 < said.size() && said[n + 1] == "未読 " + title_of(ref, announced, true, 0))
          << what << ": announced as title " << announced << ": "
          << (n + 1 < said.size() ? said[n + 1] : "nothing");
    }
    EXPECT_GE(announced, message) << what;
    message = announced;
    expect_title_row(f, ref, message, what);
    if (message + 1 < count) return {KEY_RIGHT};
    return {KEY_ESC, KEY_ESC};
  });
  draw_main_screen();
  EXPECT_EQ(run_title_list(), KEY_ESC) << what;
  EXPECT_EQ(message, count - 1) << what;
}

constexpr Kind KINDS[] = {{LOG_KZ, 0},     {LOG_NIFTY, 0},   {LOG_NIFTY, 1},
                          {LOG_ABCNET, 0}, {LOG_AWATALK, 0}, {LOG_LYRIC, 0}};

// Every walk over one log.
void walk_every_screen(const std::string& path, const Kind& k, const std::string& what) {
  page_through_the_list(path, k, what + ", pages");
  open_every_message(path, k, what + ", messages opened");
  step_through_the_messages(path, k, what + ", stepped");
}

TEST(ScreensMatchIndex, GeneratedLogsOfEveryKind) {
  struct Layout {
    const char* name;
    size_t align;
    int shift;
    bool end_marker;
    bool lf_only;
    unsigned titles;
  } layouts[] = {
      {"short messages, final 1Ah", 0, 0, true, false, 45},
      {"short messages", 0, 0, false, false, 45},
      {"short messages, LF, final 1Ah", 0, 0, true, true, 45},
      {"titles on 4 KiB boundaries, final 1Ah", 4096, 0, true, false, 45},
      {"titles on 4 KiB boundaries", 4096, 0, false, false, 45},
      {"titles a byte before 4 KiB boundaries, final 1Ah", 4096, -1, true, false, 45},
      {"titles on 64 KiB boundaries, final 1Ah", 65536, 0, true, false, 5},
      {"titles a byte past 64 KiB boundaries", 65536, 1, false, false, 5},
      // A log large enough to be indexed in parts read side by side, a title a byte past
      // each part's first byte.
      {"titles a byte past 2 MiB boundaries, read in parts, final 1Ah", 2 * 1024 * 1024, 1, true,
       false, 6},
  };
  ScratchDir dir;
  unsigned seed = 3;
  for (const Kind& k : KINDS)
    for (const Layout& l : layouts) {
      const std::string path = dir.file("log" + std::to_string(seed));
      write_bytes(path, generate_title_log({.kind = k.kind,
                                            .old_nifty = k.old_nifty,
                                            .titles = l.titles,
                                            .align = l.align,
                                            .shift = l.shift,
                                            .final_end_marker = l.end_marker,
                                            .lf_only = l.lf_only,
                                            .seed = seed++}));
      walk_every_screen(
          path, k,
          "kind " + std::to_string(k.kind) + "/" + std::to_string(k.old_nifty) + ", " + l.name);
      if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(ScreensMatchIndex, BundledSamples) {
  const struct {
    const char* name;
    Kind kind;
  } samples[] = {{"sample.kzd", {LOG_KZ, 0}},           {"nifty_new.log", {LOG_NIFTY, 0}},
                 {"oldnif/nifold.log", {LOG_NIFTY, 1}}, {"abcnet.log", {LOG_ABCNET, 0}},
                 {"awatalk.log", {LOG_AWATALK, 0}},     {"songs.ksi", {LOG_LYRIC, 0}}};
  for (const auto& s : samples) {
    walk_every_screen(sample(s.name), s.kind, s.name);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
