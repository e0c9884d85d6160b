// The viewer told to end from outside, on a real terminal: SIGTERM, SIGHUP and SIGINT give
// the terminal back as it was, remove the viewer's temporary files (the reply file while
// its command runs), cut what the viewer had handed to speech, and end the program by that
// signal, so the shell sees 128 + the signal.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <thread>

#include "tests/speech_server.h"
#include "tests/test_support.h"
#include "tests/tmux_pane.h"
#include "text/shell_quote.h"

namespace {

using namespace std::chrono_literals;

struct SignalCase {
  int signal;
  const char* name;
  bool during_reply;  // the signal comes while the reply command runs
};

// One message of ten lines, in the Awa-talk form.
std::string one_message() {
  std::string bytes = "Subject: signal test\r\n";
  for (int n = 0; n < 10; ++n) bytes += "line " + std::to_string(n) + " of the message\r\n";
  return bytes;
}

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

pid_t read_pid(const std::string& path) {
  for (int i = 0; i < 200; ++i) {
    const std::string text = std::filesystem::exists(path) ? read_bytes(path) : "";
    if (!text.empty() && text.back() == '\n') return static_cast<pid_t>(std::stol(text));
    std::this_thread::sleep_for(20ms);
  }
  return -1;
}

class ViewerSignals : public testing::TestWithParam<std::tuple<const char*, SignalCase>> {
 protected:
  void SetUp() override {
    if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
    std::filesystem::create_directory(work());
    write_bytes(work() + "/awa.txt", one_message());
    // The reply command says it started, then waits as an editor would.
    write_bytes(dir_.file("reply.sh"),
                "#!/bin/sh\ntouch " + shell_quote(dir_.file("started")) + "\nexec sleep 30\n");
    chmod(dir_.file("reply.sh").c_str(), 0755);
    write_bytes(dir_.file("VQ.DEF"),
                "TNL_VDM_STOP\t1\r\nTNL_RES3\t" + dir_.file("reply.sh") + "\r\n");
  }
  std::string work() const { return dir_.file("work"); }
  // The viewer's pid is written before the shell becomes the viewer; the pane's shell then
  // tells the status and how the terminal is set.
  std::string command(const char* term) const {
    return "cd " + shell_quote(work()) + " && env TERM=" + term +
           " TANLOG_SPEECH=log:" + shell_quote(dir_.file("speech.log")) +
           " VQDEF=" + shell_quote(dir_.file("VQ.DEF")) + " VQ_CLIP=" + shell_quote(work() + "/") +
           " TNL_HIST= XDG_CONFIG_HOME=/nonexistent sh -c 'echo $$ > " +
           shell_quote(dir_.file("pid")) + "; exec " + shell_quote(TANLOG_BIN) +
           " /awa awa.txt'; echo \"EXIT=$?\"; stty -a > " + shell_quote(dir_.file("stty")) +
           "; echo STTY-DONE; sleep 60";
  }
  ScratchDir dir_;
};

TEST_P(ViewerSignals, TerminalBackTempFilesGoneStatusOfTheSignal) {
  const char* term = std::get<0>(GetParam());
  const SignalCase& c = std::get<1>(GetParam());
  TmuxPane pane(command(term));
  ASSERT_TRUE(pane.started());
  const pid_t pid = read_pid(dir_.file("pid"));
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(pane.wait_for_text("Subject: signal test")) << pane.screen();
  ASSERT_TRUE(pane.press("Enter", "line 9 of the message")) << pane.screen();
  const std::string reply_file = work() + "/tanlog.tmp";
  if (c.during_reply) {
    pane.key("r");
    for (int i = 0; i < 250 && !exists(dir_.file("started")); ++i)
      std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(exists(dir_.file("started")));
    ASSERT_TRUE(exists(reply_file));
  }

  ASSERT_EQ(kill(pid, c.signal), 0);
  ASSERT_TRUE(pane.wait_for_text("STTY-DONE")) << pane.screen();
  EXPECT_NE(pane.screen().find("EXIT=" + std::to_string(128 + c.signal)), std::string::npos)
      << pane.screen();
  // The viewer's screen is gone (the terminal left the alternate screen) and the terminal
  // is in its normal modes again.
  EXPECT_EQ(pane.screen().find("Subject: signal test"), std::string::npos) << pane.screen();
  const std::string stty = read_bytes(dir_.file("stty"));
  for (const char* mode : {"icanon", "echo", "isig", "icrnl", "opost"}) {
    const std::regex on(std::string("(^|\\s)") + mode + "(\\s|$)");
    EXPECT_TRUE(std::regex_search(stty, on)) << mode << "\n" << stty;
  }
  EXPECT_EQ(pane.format("#{alternate_on}"), "0");
  EXPECT_EQ(pane.format("#{cursor_flag}"), "1");
  EXPECT_FALSE(exists(reply_file));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, ViewerSignals,
    testing::Combine(testing::Values("tmux-256color", "xterm"),
                     testing::Values(SignalCase{SIGTERM, "TERM", true},
                                     SignalCase{SIGHUP, "HUP", true},
                                     SignalCase{SIGINT, "INT", false},
                                     SignalCase{SIGTERM, "TERMInTheReadingScreen", false})),
    [](const testing::TestParamInfo<std::tuple<const char*, SignalCase>>& p) {
      std::string term = std::get<0>(p.param);
      for (char& ch : term)
        if (ch == '-') ch = '_';
      return term + "_" + std::get<1>(p.param).name;
    });

// The viewer started on a one-message log, speaking through `server`; its pid is in
// dir/pid.
std::string heard_command(const SpeechServer& server, const ScratchDir& dir,
                          const std::string& line) {
  write_bytes(dir.file("awa.txt"), "Subject: heard\r\n" + line + "\r\nline 1\r\n");
  write_bytes(dir.file("VQ.DEF"), "TNL_VDM_STOP\t1\r\n");
  return "SPEECHD_ADDRESS=" + shell_quote(server.address()) +
         " SPEECHD_CMD=/nonexistent-tanlog/speech-dispatcher TANLOG_SPEECH=spd TNL_HIST="
         " VQDEF=" +
         shell_quote(dir.file("VQ.DEF")) + " sh -c 'echo $$ > " + shell_quote(dir.file("pid")) +
         "; exec " + shell_quote(TANLOG_BIN) + " /awa " + shell_quote(dir.file("awa.txt")) +
         "'; echo \"EXIT=$?\"; sleep 60";
}

// What the viewer handed to speech stops with it: a line being read aloud when SIGTERM or
// SIGHUP comes is cut, not spoken on for a viewer that is gone.
class ViewerSignalsHeard : public testing::TestWithParam<int> {};

TEST_P(ViewerSignalsHeard, TheLineBeingSpokenIsCut) {
  if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
  SpeechServer server;
  START_SPEECH_SERVER_OR_SKIP(server, SpeechModule::PACED);
  ScratchDir dir;
  // A line of 40 characters: six seconds to speak.
  const std::string line = "line 0 is long enough to take a while..";
  TmuxPane pane(heard_command(server, dir, line));
  ASSERT_TRUE(pane.started());
  const pid_t pid = read_pid(dir.file("pid"));
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(pane.wait_for_text("Subject: heard")) << pane.screen();
  pane.key("Enter");
  ASSERT_NE(server.wait_for_paced("\t" + line + "\n"), std::string::npos) << server.paced_log();

  ASSERT_EQ(kill(pid, GetParam()), 0);
  ASSERT_TRUE(pane.wait_for_text("EXIT=" + std::to_string(128 + GetParam()))) << pane.screen();
  // Looked at after the line would have been spoken to its end.
  std::this_thread::sleep_for(
      std::chrono::milliseconds(static_cast<int>(line.size()) * PACED_MS_PER_CHARACTER + 1000));
  EXPECT_EQ(server.paced_log().find("end\t" + line), std::string::npos) << server.paced_log();
}

INSTANTIATE_TEST_SUITE_P(Signals, ViewerSignalsHeard, testing::Values(SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& p) {
                           return std::string(p.param == SIGTERM ? "TERM" : "HUP");
                         });

// A server that does not answer (stopped) cannot keep the viewer from ending: the cancel
// is given up after its time limit, and the viewer still ends by the signal.
TEST(ViewerSignalsHeard, AStoppedServerDoesNotHoldTheEnd) {
  if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
  SpeechServer server;
  START_SPEECH_SERVER_OR_SKIP(server, SpeechModule::PACED);
  ScratchDir dir;
  TmuxPane pane(heard_command(server, dir, "line 0 of a message being read aloud"));
  ASSERT_TRUE(pane.started());
  const pid_t pid = read_pid(dir.file("pid"));
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(pane.wait_for_text("Subject: heard")) << pane.screen();
  pane.key("Enter");
  ASSERT_NE(server.wait_for_paced("start\t"), std::string::npos) << server.paced_log();
  ASSERT_EQ(kill(server.pid(), SIGSTOP), 0);
  pane.key("Down");  // the viewer now waits on the server, or will
  std::this_thread::sleep_for(200ms);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  const bool ended = pane.wait_for_text("EXIT=143", 5000);
  kill(server.pid(), SIGCONT);
  EXPECT_TRUE(ended) << pane.screen();
  EXPECT_EQ(pane.format("#{alternate_on}"), "0");
}

}  // namespace
