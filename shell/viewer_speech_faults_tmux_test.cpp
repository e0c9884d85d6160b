// The viewer in a tmux pane while its speech server misbehaves: stopped (SIGSTOP), killed,
// killed and started again, speaking slowly, or never reporting the end of a text. The
// keys, the screen and the clock never wait on it; automatic reading waits for the real
// end of each line, and a lost server is shown on the panel and the message row. Also:
// the end of the viewer by a signal cancels what it queued, and the priority setting
// reaches the server.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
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
using Clock = std::chrono::steady_clock;

constexpr size_t NPOS = std::string::npos;
// The bound the tests hold the time from a key to the moved bar to: far above what the
// viewer takes (the figures are printed), so that a loaded machine does not fail them,
// far below the seconds a wait on the server would take.
constexpr int KEY_TO_SCREEN_BOUND_MS = 1000;

// Body line n of message m, `length` characters (150 ms each at the paced module's pace).
std::string body_line(char m, int n, size_t length = 30) {
  std::string line = std::string(1, m) + std::to_string(n) + " is a line of the message";
  line.resize(length, '.');
  return line;
}

// Three messages a, b and c of four lines each, in the Awa-talk form.
std::string three_messages(size_t length) {
  std::string bytes;
  for (char m : {'a', 'b', 'c'}) {
    bytes += std::string("Subject: title ") + m + "\r\n";
    for (int n = 0; n < 4; ++n) bytes += body_line(m, n, length) + "\r\n";
  }
  return bytes;
}

const std::string LOST_TEXT = "音声サーバとの接続が切れました";
const std::string BACK_TEXT = "音声サーバに接続しました";

enum class Fault { STOPPED, KILLED, RESTARTED, STARTED_ON_DEMAND, SLOW, NO_END_EVENTS };

struct FaultCase {
  const char* name;
  Fault fault;
  size_t line_length;  // of the log's body lines
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class ViewerSpeech : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
    START_SPEECH_SERVER_OR_SKIP(server_, SpeechModule::PACED);
  }

  // tanlog on a log of three messages, speaking through `address`; `spawn` is the
  // command that starts a server when none answers.
  std::string command(const std::string& address, size_t line_length,
                      const std::string& definitions = "",
                      const std::string& spawn = "/nonexistent-tanlog/speech-dispatcher") {
    write_bytes(dir_.file("awa.txt"), three_messages(line_length));
    write_bytes(dir_.file("VQ.DEF"), definitions);
    return "SPEECHD_ADDRESS=" + shell_quote(address) + " SPEECHD_CMD=" + shell_quote(spawn) +
           " TANLOG_SPEECH=spd TNL_HIST="
           " VQDEF=" +
           shell_quote(dir_.file("VQ.DEF")) + " " + shell_quote(TANLOG_BIN) + " /awa " +
           shell_quote(dir_.file("awa.txt")) + "; echo \"EXIT=$?\"; sleep 60";
  }

  // Opens message a from the list; its line 0 is being read aloud on return.
  ::testing::AssertionResult open_first_message(const TmuxPane& pane, size_t line_length) {
    if (!pane.wait_for_text("Subject: title c"))
      return ::testing::AssertionFailure() << pane.screen();
    const size_t from = server_.paced_log().size();
    pane.key("Enter");
    // The first body line begins to be read (with TNL_SPEAK_LIST a title may be read
    // before it).
    if (server_.wait_for_paced("start\t", from) == NPOS ||
        server_.wait_for_paced(body_line('a', 0, line_length), from) == NPOS)
      return ::testing::AssertionFailure() << server_.paced_log();
    return ::testing::AssertionSuccess();
  }

  SpeechServer server_;
  ScratchDir dir_;
};

class SpeechFaults : public ViewerSpeech, public testing::WithParamInterface<FaultCase> {};

int cursor_row(const TmuxPane& pane) {
  const std::string y = pane.format("#{cursor_y}");
  return y.empty() ? -1 : std::stoi(y);
}

// Sends `key` and measures how long the terminal's cursor, which stands on the current
// line once the screen is shown, takes to reach `row`; -1 when it has not within 5 s.
int key_to_bar_ms(const TmuxPane& pane, const std::string& key, int row) {
  const Clock::time_point sent = Clock::now();
  pane.key(key);
  while (Clock::now() - sent < 5s) {
    if (cursor_row(pane) == row)
      return static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count());
    std::this_thread::sleep_for(2ms);
  }
  return -1;
}

bool panel_says_speech_off(const TmuxPane& pane) { return pane.row(25).find("VDM Of") != NPOS; }

TEST_P(SpeechFaults, KeysScreenAndReadingGoOn) {
  const FaultCase& c = GetParam();
  const size_t len = c.line_length;
  if (c.fault == Fault::SLOW) server_.set_pace(400);  // 12 s a line, past any old limit
  std::unique_ptr<EventDroppingRelay> relay;
  std::string address = server_.address();
  if (c.fault == Fault::NO_END_EVENTS) {
    relay = std::make_unique<EventDroppingRelay>(server_.socket_path());
    ASSERT_TRUE(relay->listening());
    address = relay->address();
  }
  const std::string spawn = c.fault == Fault::STARTED_ON_DEMAND
                                ? server_.on_demand_command()
                                : std::string("/nonexistent-tanlog/speech-dispatcher");
  TmuxPane pane(command(address, len, "", spawn));
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(open_first_message(pane, len));
  const int line0_row = cursor_row(pane);
  size_t mark = server_.paced_log().size();

  switch (c.fault) {
    case Fault::STOPPED: {
      server_.pause();
      std::this_thread::sleep_for(300ms);
      // The clock goes on.
      const std::string clock_row = pane.row(2);
      std::this_thread::sleep_for(1500ms);
      EXPECT_NE(pane.row(2), clock_row);
      break;
    }
    case Fault::KILLED:
    case Fault::RESTARTED:
    case Fault::STARTED_ON_DEMAND:
      server_.kill_now();
      // Reading stops on the line it was on; the panel and the message row say why.
      ASSERT_TRUE(
          pane.wait_for([](const std::string& s) { return s.find(LOST_TEXT) != NPOS; }, 5000))
          << pane.screen();
      EXPECT_TRUE(panel_says_speech_off(pane)) << pane.screen();
      std::this_thread::sleep_for(1000ms);
      EXPECT_EQ(cursor_row(pane), line0_row) << pane.screen();
      if (c.fault == Fault::RESTARTED) {
        std::string why;
        ASSERT_TRUE(server_.start(&why, SpeechModule::PACED)) << why;
        mark = server_.paced_log().size();
      }
      break;
    case Fault::SLOW: {
      // Line 0 is heard to its end, and only then line 1 begins.
      const size_t end0 =
          server_.wait_for_paced("end\t" + body_line('a', 0, len) + "\n", mark, 25000);
      ASSERT_NE(end0, NPOS) << server_.paced_log();
      const size_t start1 = server_.wait_for_paced(body_line('a', 1, len), mark, 5000);
      ASSERT_NE(start1, NPOS) << server_.paced_log();
      EXPECT_LT(end0, start1);
      mark = server_.paced_log().size();
      break;
    }
    case Fault::NO_END_EVENTS: {
      // Without end reports, reading goes on after a time: line 1 comes, line 0 uncut.
      const size_t start1 = server_.wait_for_paced(body_line('a', 1, len), mark, 25000);
      ASSERT_NE(start1, NPOS) << server_.paced_log();
      EXPECT_NE(server_.paced_log().find("end\t" + body_line('a', 0, len) + "\n", mark), NPOS);
      mark = server_.paced_log().size();
      break;
    }
  }

  const int ms = key_to_bar_ms(pane, "Down", cursor_row(pane) + 1);
  std::cout << "[ measured ] " << c.name << ": Down to the moved bar in " << ms << " ms\n";
  EXPECT_GE(ms, 0) << pane.screen();
  EXPECT_LT(ms, KEY_TO_SCREEN_BOUND_MS);
  EXPECT_TRUE(pane.wait_for([](const std::string& s) { return s.find(LOST_TEXT) == NPOS; }, 2000))
      << "the key clears the message row\n"
      << pane.screen();

  switch (c.fault) {
    case Fault::STOPPED: {
      // Ending while the server is stopped takes no longer than a moment either.
      pane.key("Enter");  // stops the reading
      const Clock::time_point quit = Clock::now();
      pane.key("q");
      ASSERT_TRUE(pane.wait_for_text("EXIT=0", 5000)) << pane.screen();
      const auto quit_ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - quit).count();
      std::cout << "[ measured ] " << c.name << ": q to the end in " << quit_ms << " ms\n";
      EXPECT_LT(quit_ms, 3000);
      server_.resume();
      // What was queued while it was stopped is cancelled: nothing more is heard.
      std::this_thread::sleep_for(2000ms);
      EXPECT_EQ(server_.paced_log().find(body_line('a', 2, len), mark), NPOS)
          << server_.paced_log();
      return;
    }
    case Fault::RESTARTED:
    case Fault::STARTED_ON_DEMAND:
      // The key that spoke found the new server (or had one started): its line is heard
      // to its end, then the voice says the server is back, as the message row does.
      {
        const size_t end1 = server_.wait_for_paced("end\t" + body_line('a', 1, len), mark);
        EXPECT_NE(end1, NPOS) << server_.paced_log();
        EXPECT_NE(server_.wait_for_paced("\t" + BACK_TEXT + "\n", end1), NPOS)
            << server_.paced_log();
      }
      EXPECT_TRUE(pane.wait_for([](const std::string& s) { return s.find(BACK_TEXT) != NPOS; }))
          << pane.screen();
      EXPECT_FALSE(panel_says_speech_off(pane)) << pane.screen();
      break;
    case Fault::KILLED: EXPECT_TRUE(panel_says_speech_off(pane)) << pane.screen(); break;
    case Fault::SLOW:
    case Fault::NO_END_EVENTS:
      pane.key("Enter");  // stops the reading
      break;
  }
  pane.key("q");
  EXPECT_TRUE(pane.wait_for_text("EXIT=0", 5000)) << pane.screen();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SpeechFaults,
    testing::Values(FaultCase{"stopped", Fault::STOPPED, 30},
                    FaultCase{"killed", Fault::KILLED, 30},
                    FaultCase{"restarted", Fault::RESTARTED, 30},
                    FaultCase{"started_on_demand", Fault::STARTED_ON_DEMAND, 30},
                    FaultCase{"slow", Fault::SLOW, 30},
                    // Short lines: without end reports each waits out a limit of its length.
                    FaultCase{"no_end_events", Fault::NO_END_EVENTS, 6}),
    [](const testing::TestParamInfo<FaultCase>& p) { return std::string(p.param.name); });

// The process the pane's shell runs: the viewer.
pid_t viewer_pid(const TmuxPane& pane) {
  const std::string shell = pane.format("#{pane_pid}");
  const std::string children = read_bytes("/proc/" + shell + "/task/" + shell + "/children");
  return children.empty() ? -1 : static_cast<pid_t>(std::stol(children));
}

struct SignalCase {
  const char* name;
  int sig;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class SpeechOnSignal : public ViewerSpeech, public testing::WithParamInterface<SignalCase> {};

// A signal that ends the viewer cancels what it queued on the server.
TEST_P(SpeechOnSignal, CancelsWhatWasQueued) {
  TmuxPane pane(command(server_.address(), 30));
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(open_first_message(pane, 30));
  const size_t log_mark = server_.log().size();
  const size_t paced_mark = server_.paced_log().size();
  const pid_t pid = viewer_pid(pane);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, GetParam().sig), 0);
  ASSERT_TRUE(pane.wait_for_text("EXIT=", 5000)) << pane.screen();
  EXPECT_NE(server_.wait_for("CANCEL", log_mark), NPOS) << server_.log().substr(log_mark);
  // Line 0 is cut, nothing else is heard.
  std::this_thread::sleep_for(5000ms);
  const std::string paced = server_.paced_log();
  EXPECT_EQ(paced.find("end\t" + body_line('a', 0)), NPOS) << paced;
  EXPECT_EQ(paced.find("start\t", paced_mark), NPOS) << paced;
}

INSTANTIATE_TEST_SUITE_P(Signals, SpeechOnSignal,
                         testing::Values(SignalCase{"SIGTERM", SIGTERM},
                                         SignalCase{"SIGHUP", SIGHUP}),
                         [](const testing::TestParamInfo<SignalCase>& p) {
                           return std::string(p.param.name);
                         });

// With TNL_SPEAK_LIST the error line that ends the run is spoken and waited for; a server
// that has stopped answering (after it has reported the ends of texts) does not keep the
// viewer from ending.
TEST_F(ViewerSpeech, TheLastErrorLineIsNotWaitedForForeverOnAStoppedServer) {
  TmuxPane pane(command(server_.address(), 4, "TNL_SPEAK_LIST\t1\r\n"));
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(open_first_message(pane, 4));
  ASSERT_NE(server_.wait_for_paced("end\t"), NPOS) << server_.paced_log();
  pane.key("Enter");  // stops the reading
  std::this_thread::sleep_for(300ms);
  pane.key("Escape");  // back to the list
  ASSERT_TRUE(pane.wait_for_text("Subject: title c")) << pane.screen();
  server_.pause();
  pane.key("f");  // the file selection window
  ASSERT_TRUE(pane.wait_for_text("FileName:")) << pane.screen();
  pane.key("Escape");  // no file chosen: the run ends with an error line
  // "ファイル名指定なし:" and the file name: within 3 s and 0.6 s a character, and the close.
  EXPECT_TRUE(pane.wait_for_text("EXIT=1", 40000)) << pane.screen();
  server_.resume();
}

// TNL_SPEECH_PRIORITY reaches the server with every text.
TEST_F(ViewerSpeech, ThePrioritySettingReachesTheServer) {
  TmuxPane pane(command(server_.address(), 30, "TNL_SPEECH_PRIORITY\ttext\r\n"));
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(open_first_message(pane, 30));
  EXPECT_NE(server_.wait_for("SET SELF PRIORITY TEXT"), NPOS) << server_.log();
  pane.key("Enter");  // stops the reading
  pane.key("q");
  EXPECT_TRUE(pane.wait_for_text("EXIT=0", 5000)) << pane.screen();
}

}  // namespace

namespace {

// No server at the start: said once on the message row, speech shown off; once a server
// is there the next key that speaks finds it.
TEST_F(ViewerSpeech, NoServerAtTheStartIsToldOnceAndFoundLater) {
  server_.kill_now();
  TmuxPane pane(command(server_.address(), 30));
  ASSERT_TRUE(pane.started());
  const std::string absent = "音声サーバに接続できません";
  ASSERT_TRUE(pane.wait_for([&](const std::string& s) { return s.find(absent) != NPOS; }))
      << pane.screen();
  EXPECT_TRUE(panel_says_speech_off(pane)) << pane.screen();
  pane.type("Down");  // the key clears the row; nothing says it again
  std::this_thread::sleep_for(1000ms);
  EXPECT_EQ(pane.screen().find(absent), NPOS) << pane.screen();

  std::string why;
  ASSERT_TRUE(server_.start(&why, SpeechModule::PACED)) << why;
  const size_t from = server_.paced_log().size();
  pane.key("Enter");  // opens message b, whose line 0 is spoken
  EXPECT_NE(server_.wait_for_paced(body_line('b', 0), from), NPOS) << server_.paced_log();
  EXPECT_TRUE(pane.wait_for([](const std::string& s) { return s.find(BACK_TEXT) != NPOS; }))
      << pane.screen();
  EXPECT_FALSE(panel_says_speech_off(pane)) << pane.screen();
  pane.type("Escape");
  pane.key("q");
  EXPECT_TRUE(pane.wait_for_text("EXIT=0", 5000)) << pane.screen();
}

// Moves typed at once while a line is spoken: the bar is at the last of them at once, and
// the server is asked for the last line only.
TEST_F(ViewerSpeech, ABurstOfMovesIsNotHeldUp) {
  TmuxPane pane(command(server_.address(), 30));
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(open_first_message(pane, 30));
  pane.key("Enter");  // stops the reading; line 0 goes on being spoken
  const int line0_row = cursor_row(pane);
  const size_t from = server_.paced_log().size();
  const Clock::time_point sent = Clock::now();
  pane.keys({"Down", "Down", "Down"});
  ASSERT_TRUE(
      pane.wait_for([&](const std::string&) { return cursor_row(pane) == line0_row + 3; }, 5000))
      << pane.screen();
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
  std::cout << "[ measured ] three Down at once to the bar on line 3 in " << ms << " ms\n";
  EXPECT_LT(ms, KEY_TO_SCREEN_BOUND_MS);
  EXPECT_NE(server_.wait_for_paced(body_line('a', 3), from), NPOS) << server_.paced_log();
  pane.key("q");
  EXPECT_TRUE(pane.wait_for_text("EXIT=0", 5000)) << pane.screen();
}

// A server started on demand that takes seconds to answer, and prints as it starts: the
// screen drawn meanwhile stays whole (no thread points the viewer's output elsewhere), and
// nothing the server prints reaches it.
TEST_F(ViewerSpeech, ASlowStartLeavesTheScreenWhole) {
  server_.kill_now();
  const std::string slow = dir_.file("slow-start.sh");
  write_bytes(slow, "#!/bin/sh\necho SERVER-NOISE; echo SERVER-NOISE >&2\nsleep 3\nexec " +
                        shell_quote(server_.on_demand_command()) + "\n");
  std::filesystem::permissions(slow, std::filesystem::perms::owner_all);
  TmuxPane pane(command(server_.address(), 30, "", slow));
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.wait_for_text("Subject: title c")) << pane.screen();
  // Moves while the server starts.
  for (int i = 0; i < 5; ++i) pane.type(i % 2 ? "Up" : "Down");
  std::this_thread::sleep_for(4000ms);
  const std::string screen = pane.screen();
  EXPECT_NE(screen.find("Subject: title a"), NPOS) << screen;
  EXPECT_NE(screen.find("Subject: title c"), NPOS) << screen;
  EXPECT_NE(screen.find("FileName:"), NPOS) << screen;
  EXPECT_NE(pane.row(25).find("Quit"), NPOS) << screen;
  EXPECT_EQ(screen.find("SERVER-NOISE"), NPOS) << screen;
  pane.key("q");
  EXPECT_TRUE(pane.wait_for_text("EXIT=0", 5000)) << pane.screen();
}

}  // namespace
