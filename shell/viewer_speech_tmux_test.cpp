// The viewer heard as a listener hears it: tanlog in a tmux pane, speaking through a private
// speech-dispatcher whose module takes real time to speak (tests/speech_server.h), with
// keys arriving while a line is being spoken.
#include <chrono>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/speech_server.h"
#include "tests/test_support.h"
#include "tests/tmux_pane.h"
#include "text/shell_quote.h"

namespace {

using namespace std::chrono_literals;

// Body line n of message m: 30 characters, about 4.5 s to speak.
std::string body_line(char m, int n) {
  std::string line = std::string(1, m) + std::to_string(n) + " is a line of the message";
  line.resize(30, '.');
  return line;
}

constexpr int BODY_LINES = 4;

// Three messages a, b and c of BODY_LINES lines each, in the Awa-talk form.
std::string three_messages() {
  std::string bytes;
  for (char m : {'a', 'b', 'c'}) {
    bytes += std::string("Subject: title ") + m + "\r\n";
    for (int n = 0; n < BODY_LINES; ++n) bytes += body_line(m, n) + "\r\n";
  }
  return bytes;
}

// The texts the paced module started, in order, from byte `from` of its log.
std::vector<std::string> started(const std::string& log, size_t from = 0) {
  std::vector<std::string> out;
  size_t at = from;
  while ((at = log.find("start\t", at)) != std::string::npos) {
    const size_t text = log.find('\t', at + 6) + 1;
    const size_t end = log.find('\n', text);
    if (text == 0 || end == std::string::npos) break;
    out.push_back(log.substr(text, end - text));
    at = end;
  }
  return out;
}

class ViewerHeard : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
    START_SPEECH_SERVER_OR_SKIP(server_, SpeechModule::PACED);
    write_bytes(dir_.file("awa.txt"), three_messages());
  }

  // tanlog on the log, speaking through the server, with `definitions` as its VQ.DEF.
  std::string command(const std::string& definitions = "") {
    write_bytes(dir_.file("VQ.DEF"), definitions);
    return "SPEECHD_ADDRESS=" + shell_quote(server_.address()) +
           " SPEECHD_CMD=/nonexistent-tanlog/speech-dispatcher TANLOG_SPEECH=spd TNL_HIST="
           " VQDEF=" +
           shell_quote(dir_.file("VQ.DEF")) + " " + shell_quote(TANLOG_BIN) + " /awa " +
           shell_quote(dir_.file("awa.txt")) + "; echo \"EXIT=$?\"; sleep 60";
  }

  // The title list is shown and the log's name, said as it opened, has begun to be heard:
  // what comes after belongs to the keys that follow.
  ::testing::AssertionResult list_heard(const TmuxPane& pane) {
    if (!pane.wait_for_text("Subject: title c"))
      return ::testing::AssertionFailure() << pane.screen();
    if (server_.wait_for_paced("\tawa.txt 3件\n") == std::string::npos)
      return ::testing::AssertionFailure() << server_.paced_log();
    return ::testing::AssertionSuccess();
  }

  // The texts started after byte `from`, once there are at least `count` of them.
  std::vector<std::string> wait_started(size_t from, size_t count) {
    auto deadline = std::chrono::steady_clock::now() + 20s;
    for (;;) {
      std::vector<std::string> s = started(server_.paced_log(), from);
      if (s.size() >= count || std::chrono::steady_clock::now() > deadline) return s;
      std::this_thread::sleep_for(20ms);
    }
  }

  // True when `text`, started after byte `from`, was never spoken to its end: looked at
  // after it would have ended.
  bool cut_short(const std::string& text, size_t from) {
    std::this_thread::sleep_for(
        std::chrono::milliseconds(static_cast<int>(text.size()) * PACED_MS_PER_CHARACTER + 1500));
    return server_.paced_log().find("end\t" + text + "\n", from) == std::string::npos;
  }

  SpeechServer server_;
  ScratchDir dir_;
};

struct KeyCase {
  const char* key;                      // tmux key name
  char message;                         // the message being read when the key comes
  const char* then;                     // a key after it ("" none), to show where the cursor stayed
  std::vector<std::string> heard;       // the texts started after the key, in order
  std::vector<std::string> alone = {};  // what the key says before `then` comes
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.key; }

// Keys arriving while line 0 of a message is being read aloud: nothing more is handed over
// first, the key acts from the line being spoken (which it cuts short), and a move is
// heard at once.
class KeysWhileALineIsReadAloud : public ViewerHeard,
                                  public testing::WithParamInterface<KeyCase> {};

TEST_P(KeysWhileALineIsReadAloud, ActFromThatLine) {
  const KeyCase& c = GetParam();
  TmuxPane pane(command());
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(list_heard(pane));
  if (c.message == 'b') pane.type("Down");
  const size_t before_open = server_.paced_log().size();
  pane.key("Enter");
  const std::string playing = body_line(c.message, 0);
  ASSERT_EQ(wait_started(before_open, 1), std::vector<std::string>{playing});

  const size_t before_key = server_.paced_log().size();
  pane.key(c.key);
  if (*c.then) {
    // Nothing else is heard after the key alone.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(started(server_.paced_log(), before_key), c.alone);
    pane.key(c.then);
  }
  std::vector<std::string> heard = wait_started(before_key, c.heard.size());
  ASSERT_GE(heard.size(), c.heard.size()) << server_.paced_log();
  heard.resize(c.heard.size());
  EXPECT_EQ(heard, c.heard) << server_.paced_log();
  EXPECT_TRUE(cut_short(playing, before_open)) << server_.paced_log();
  EXPECT_EQ(pane.screen().find("EXIT="), std::string::npos) << pane.screen();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeysWhileALineIsReadAloud,
    testing::Values(
        // RETURN stops where it is: ↓ then speaks line 1.
        KeyCase{"Enter", 'a', "Down", {"読み上げ停止", body_line('a', 1)}, {"読み上げ停止"}},
        // TAB stops and spells the line that was heard, each character described.
        KeyCase{"Tab", 'a', "", {"こもじの エー"}},
        // ↓ goes on to the next line at once.
        KeyCase{"Down", 'a', "", {body_line('a', 1)}},
        // → and ← go to the next and previous message at once: its title, then line 0.
        KeyCase{"Right", 'a', "", {"たいとる:", "未読 Subject: title b", body_line('b', 0)}},
        KeyCase{"Left", 'b', "", {"たいとる:", "未読 Subject: title a", body_line('a', 0)}},
        // ESC stops and goes back to line 0 silently; ↓ then speaks line 1.
        KeyCase{"Escape", 'a', "Down", {body_line('a', 1)}},
        // Q is no key while reading aloud: the next line comes.
        KeyCase{"q", 'a', "", {body_line('a', 1)}}),
    [](const testing::TestParamInfo<KeyCase>& param) {
      return std::string(param.param.key) + (param.param.message == 'b' ? "FromTheSecond" : "");
    });

// Leaving a message and closing the program cut what is being spoken.
TEST_F(ViewerHeard, LeavingAndQuittingCutTheLine) {
  TmuxPane pane(command("TNL_VDM_STOP\t1\r\n"));
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(list_heard(pane));
  size_t from = server_.paced_log().size();
  pane.key("Enter");
  ASSERT_EQ(wait_started(from, 1), std::vector<std::string>{body_line('a', 0)});
  pane.key("Escape");  // back to the list
  ASSERT_TRUE(pane.wait_for([](const std::string& s) {
    return s.find("a0 is") == std::string::npos;
  })) << pane.screen();
  EXPECT_TRUE(cut_short(body_line('a', 0), from)) << server_.paced_log();

  from = server_.paced_log().size();
  pane.key("Enter");
  ASSERT_EQ(wait_started(from, 1), std::vector<std::string>{body_line('a', 0)});
  pane.key("q");
  ASSERT_TRUE(pane.wait_for_text("EXIT=0")) << pane.screen();
  EXPECT_TRUE(cut_short(body_line('a', 0), from)) << server_.paced_log();
}

// Searching again while a result is spoken: each N and SHIFT+N cuts what is playing and
// its own result begins at once, so that three quick presses leave nothing stale queued.
// The same for the file selection window's hit list, and for the text of a search that
// ran to the end, which is heard before what the screen says next.
struct SearchKeyCase {
  const char* name;
  std::vector<std::string> keys;  // after the first search from the list (a found, in b)
  std::string last_heard;         // the first text started after the last key
};

void PrintTo(const SearchKeyCase& c, std::ostream* os) { *os << c.name; }

class SearchKeysCutFirst : public ViewerHeard, public testing::WithParamInterface<SearchKeyCase> {};

TEST_P(SearchKeysCutFirst, TheLastResultIsHeardAtOnce) {
  const SearchKeyCase& c = GetParam();
  TmuxPane pane(command("TNL_VDM_STOP\t1\r\n"));
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(list_heard(pane));
  pane.type("/");
  pane.key("is a line");
  const size_t before_search = server_.paced_log().size();
  pane.key("Enter");
  ASSERT_FALSE(wait_started(before_search, 1).empty()) << server_.paced_log();
  size_t before_last = 0;
  for (const std::string& k : c.keys) {
    before_last = server_.paced_log().size();
    pane.key(k);
    std::this_thread::sleep_for(100ms);
  }
  std::vector<std::string> heard = wait_started(before_last, 1);
  ASSERT_FALSE(heard.empty()) << server_.paced_log();
  EXPECT_EQ(heard[0], c.last_heard) << server_.paced_log();
  // Nothing said for an earlier key starts after the last one: each result was cut.
  std::this_thread::sleep_for(3000ms);
  heard = started(server_.paced_log(), before_last);
  for (const std::string& h : heard) EXPECT_EQ(h.find("3件中2件目"), std::string::npos) << h;
  pane.key("q");
}

INSTANTIATE_TEST_SUITE_P(Keys, SearchKeysCutFirst,
                         testing::Values(
                             // c, then the end of the log, then round to a.
                             SearchKeyCase{"N", {"n", "n", "n"}, "先頭から検索 3件中1件目"},
                             // a, then the start of the log.
                             SearchKeyCase{"ShiftN", {"N", "N"}, "ログの先頭まで見つかりません"}),
                         [](const testing::TestParamInfo<SearchKeyCase>& p) {
                           return std::string(p.param.name);
                         });

// A folder search that finds nothing says so, and the entry the window then speaks
// follows it instead of cutting it.
TEST_F(ViewerHeard, AFolderSearchThatFindsNothingIsHeard) {
  write_bytes(dir_.file("VQ.DEF"), "TNL_SPEAK_LIST\t1\r\n");
  TmuxPane pane("SPEECHD_ADDRESS=" + shell_quote(server_.address()) +
                " SPEECHD_CMD=/nonexistent-tanlog/speech-dispatcher TANLOG_SPEECH=spd TNL_HIST="
                " VQDEF=" +
                shell_quote(dir_.file("VQ.DEF")) + " " + shell_quote(TANLOG_BIN) + " " +
                shell_quote(dir_.path() + "/") + "; echo \"EXIT=$?\"; sleep 60");
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.wait_for_text("Page:")) << pane.screen();
  pane.type("/");
  pane.key("nowhere-to-be-found");
  const size_t from = server_.paced_log().size();
  pane.key("Enter");
  EXPECT_NE(server_.wait_for_paced("end\t見つかりません\n", from), std::string::npos)
      << server_.paced_log();
  pane.key("Escape");
}

}  // namespace
