#include "speech/speech_spd.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "speech/speech.h"
#include "speech/speech_test_support.h"
#include "tests/speech_server.h"
#include "tests/test_support.h"
#include "tests/tmux_pane.h"
#include "text/sjis.h"

namespace {

using namespace std::chrono_literals;

// A text that takes a good while to synthesize, so that it is still being spoken when
// the next one comes.
std::string long_text(const char* mark) {
  std::string text = mark;
  for (int i = 0; i < 80; ++i) text += SJ("これは長い文章の一部です。");
  return text;
}

int g_watchCalls = 0;
int g_watchTimeout = -1;
bool watch_no_key(int timeout_ms) {
  ++g_watchCalls;
  g_watchTimeout = timeout_ms;
  return false;
}
bool watch_key(int timeout_ms) {
  ++g_watchCalls;
  g_watchTimeout = timeout_ms;
  return true;
}

class SpeechDispatcher : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new SpeechServer;
    if (!server_->start(&why_)) {
      delete server_;
      server_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (!server_) {
      if (why_ == SPEECH_SERVER_MISSING) GTEST_SKIP() << why_;
      FAIL() << why_;
    }
    address_ = std::make_unique<ScopedEnv>("SPEECHD_ADDRESS", server_->address().c_str());
    // Never start the machine's own server from here.
    spawn_ = std::make_unique<ScopedEnv>("SPEECHD_CMD", "/nonexistent-tanlog/speech-dispatcher");
    log_start_ = server_->log().size();
    g_watchCalls = 0;
    g_watchTimeout = -1;
  }

  // Position of `needle` in what the server logged during this test, or npos.
  size_t logged(const std::string& needle) { return server_->log().find(needle, log_start_); }
  size_t wait_logged(const std::string& needle) { return server_->wait_for(needle, log_start_); }

  static SpeechServer* server_;
  static std::string why_;
  std::unique_ptr<ScopedEnv> address_, spawn_;
  size_t log_start_ = 0;
  FreshSpeech fresh_;
};
SpeechServer* SpeechDispatcher::server_ = nullptr;
std::string SpeechDispatcher::why_;

constexpr size_t NPOS = std::string::npos;

// The logged text of the server's last DATA line after `from` that holds `needle`.
std::string data_line(const std::string& log, size_t from, const std::string& needle) {
  const size_t at = log.find(needle, from);
  if (at == std::string::npos) return "";
  const size_t start = log.rfind("DATA:|", at);
  const size_t end = log.find('\n', at);
  return start == std::string::npos ? "" : log.substr(start, end - start);
}

bool holds_kanji(const std::string& utf8) {
  for (size_t i = 0; i + 2 < utf8.size(); ++i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b >= 0xE4 && b <= 0xE9) return true;  // U+4E00 to U+9FFF
  }
  return false;
}

// The server's default module, espeak-ng, reads no kanji: texts reach it in UTF-8 with
// their readings, and a character of the character mode described in kana.
TEST_F(SpeechDispatcher, TheTextReachesTheServerInUtf8) {
  for (const char* choice : {"spd", "auto"}) {
    FreshSpeech fresh;
    ScopedEnv speech("TANLOG_SPEECH", choice);
    vdm_attach();
    ASSERT_EQ(vdm_present(), 1) << choice;
    EXPECT_EQ(g_vdmSavedMode, 0x01);
    std::string text = SJ("一行目のテキスト ") + choice;
    speak(text.c_str(), SPEECH_LEVEL_TEXT);
    const std::string marker = std::string("テキスト ") + choice;
    ASSERT_NE(wait_logged(marker), NPOS) << choice;
    const std::string line = data_line(server_->log(), log_start_, marker);
    EXPECT_NE(line.find("イチギョウメ"), NPOS) << line;
    EXPECT_FALSE(holds_kanji(line)) << line;
    vdm_detach();
  }
  ScopedEnv speech("TANLOG_SPEECH", "spd");
  speak(SJ("字").c_str(), SPEECH_LEVEL_TEXT);
  ASSERT_NE(wait_logged("』の『"), NPOS);
  EXPECT_FALSE(holds_kanji(data_line(server_->log(), log_start_, "』の『")));
  speak(" ", SPEECH_LEVEL_TEXT);
  EXPECT_NE(wait_logged("DATA:|スペース"), NPOS);
}

// Readings off (a voice that reads kanji) and characters said plainly: the text as it
// stands, a character by its name as the server says it, the space in words all the same.
TEST_F(SpeechDispatcher, WithReadingsOffTheTextGoesAsItIs) {
  SpeechVoice voice;
  voice.readings = ReadingsMode::OFF;
  voice.char_detail = false;
  speech_set_voice(voice);
  ScopedEnv speech("TANLOG_SPEECH", "spd");
  vdm_attach();
  ASSERT_EQ(vdm_present(), 1);
  const std::string text = SJ("二行目のテキスト");
  speak(text.c_str(), SPEECH_LEVEL_TEXT);
  EXPECT_NE(wait_logged("DATA:|" + sjis_to_utf8(text)), NPOS);
  speak(SJ("字").c_str(), SPEECH_LEVEL_TEXT);
  EXPECT_NE(wait_logged("DATA:|CHAR 字"), NPOS);
  speak(" ", SPEECH_LEVEL_TEXT);
  EXPECT_NE(wait_logged("DATA:|スペース"), NPOS);
  EXPECT_EQ(logged("CHAR space"), NPOS);
  vdm_detach();
}

TEST_F(SpeechDispatcher, WithoutADriverNothingIsSaidButTheBroadcastGetsIt) {
  ScratchDir dir;
  ScopedEnv broadcast("TANLOG_SPEECH_BROADCAST", dir.file("bc").c_str());
  {
    ScopedEnv speech("TANLOG_SPEECH", "none");
    vdm_attach();
    EXPECT_EQ(vdm_present(), 0);
    speak("unheard text", SPEECH_LEVEL_TEXT);
    vdm_detach();
  }
  speech_reset();
  ScopedEnv speech("TANLOG_SPEECH", "spd");
  speak("heard marker", SPEECH_LEVEL_TEXT);
  ASSERT_NE(wait_logged("DATA:|heard marker"), NPOS);
  EXPECT_EQ(logged("unheard"), NPOS);
  EXPECT_EQ(read_bytes(dir.file("bc")), "0011\tunheard text\n0011\theard marker\n");
}

TEST_F(SpeechDispatcher, ANewTextInterruptsTheOneBeingSpoken) {
  ScopedEnv speech("TANLOG_SPEECH", "spd");
  speak(long_text("FIRST").c_str(), SPEECH_LEVEL_TEXT);
  size_t first = wait_logged("DATA:|FIRST");
  ASSERT_NE(first, NPOS);
  speak("SECOND", SPEECH_LEVEL_TEXT);
  size_t second = wait_logged("DATA:|SECOND");
  ASSERT_NE(second, NPOS);
  size_t cancel = server_->log().find("DATA:|CANCEL SELF", first);
  EXPECT_LT(cancel, second);
  EXPECT_GT(logged("702 END"), second);  // the first text never came to its end

  // A text that continues an announcement follows it instead.
  size_t before = server_->log().size();
  speak(SJ("たいとる:").c_str(), SPEECH_LEVEL_TEXT);
  speak_after("TITLE", SPEECH_LEVEL_TEXT);
  ASSERT_NE(server_->wait_for("DATA:|TITLE", before), NPOS);
  EXPECT_LT(server_->log().find("CANCEL SELF", before),
            server_->log().find("DATA:|たいとる", before));
  EXPECT_EQ(server_->log().find("CANCEL SELF", server_->log().find("DATA:|たいとる", before)),
            NPOS);

  // The first line of the message announced follows the title; the next move interrupts.
  speak("LINE ZERO", SPEECH_LEVEL_TEXT);
  ASSERT_NE(server_->wait_for("DATA:|LINE ZERO", before), NPOS);
  EXPECT_EQ(server_->log().find("CANCEL SELF", server_->log().find("DATA:|たいとる", before)),
            NPOS);
  const size_t moved = server_->log().size();
  speak("LINE ONE", SPEECH_LEVEL_TEXT);
  ASSERT_NE(server_->wait_for("DATA:|LINE ONE", moved), NPOS);
  EXPECT_LT(server_->log().find("CANCEL SELF", moved),
            server_->log().find("DATA:|LINE ONE", moved));
}

TEST_F(SpeechDispatcher, AutomaticReadingTakesTheNextLineWhenThePreviousIsSpoken) {
  ScopedEnv speech("TANLOG_SPEECH", "spd");
  speech_set_key_watch(watch_no_key);
  std::string first =
      "LINE1 " + SJ("これは一行目です。二行目の前に終わります。まだ続きます。ここで終わります。");
  speak(first.c_str(), SPEECH_LEVEL_TEXT);
  while (speech_wait_spoken(100) == SpeechProgress::SPEAKING) {}
  speak("LINE2 the next line", SPEECH_LEVEL_TEXT);
  // While it waited the driver looked at the keyboard without taking a key.
  EXPECT_GT(g_watchCalls, 0);
  EXPECT_EQ(g_watchTimeout, 0);
  size_t line2 = wait_logged("DATA:|LINE2");
  ASSERT_NE(line2, NPOS);
  size_t end1 = logged("702 END");
  EXPECT_LT(logged("DATA:|LINE1"), end1);
  EXPECT_LT(end1, line2);  // the first line was spoken to its end before the second came
  // Nothing cut the first line short (npos: nothing was cut after it at all).
  EXPECT_GT(server_->log().find("CANCEL SELF", logged("DATA:|LINE1")), end1);

  // Silence stops the line being spoken.
  speak(long_text("LINE3").c_str(), SPEECH_LEVEL_TEXT);
  ASSERT_NE(wait_logged("DATA:|LINE3"), NPOS);
  speech_silence();
  EXPECT_NE(wait_logged("DATA:|CANCEL SELF"), NPOS);
}

TEST_F(SpeechDispatcher, AKeyEndsTheWaitAtOnce) {
  ScopedEnv speech("TANLOG_SPEECH", "spd");
  speech_set_key_watch(watch_key);
  speak(long_text("LONG").c_str(), SPEECH_LEVEL_TEXT);
  EXPECT_EQ(speech_wait_spoken(60000), SpeechProgress::KEY);
  speak("AFTER KEY", SPEECH_LEVEL_TEXT);
  EXPECT_EQ(g_watchCalls, 1);  // one look, a key was there: no more waiting
  EXPECT_EQ(g_watchTimeout, 0);
  size_t after = wait_logged("DATA:|AFTER KEY");
  ASSERT_NE(after, NPOS);
  // The key cut the long line short: the new one interrupted it.
  EXPECT_LT(logged("DATA:|CANCEL SELF"), after);
  EXPECT_GT(logged("702 END"), after);
}

TEST_F(SpeechDispatcher, TheDriverWaitsForItsOwnTexts) {
  // The driver alone, as the wait sees it.
  std::string error;
  std::unique_ptr<SpeechDriver> driver = open_speech_spd(SpeechVoice{}, &error);
  ASSERT_TRUE(driver) << error;
  EXPECT_EQ(driver->wait_spoken(watch_key, 100), SpeechWait::SPOKEN);  // nothing handed over yet
  driver->say("short text to the end", false);
  EXPECT_EQ(driver->wait_spoken(watch_no_key, 60000), SpeechWait::SPOKEN);
  EXPECT_NE(logged("702 END"), NPOS);  // the server said so before the wait ended
  driver->say(long_text("LONG").c_str(), true);
  EXPECT_EQ(driver->wait_spoken(watch_no_key, 0), SpeechWait::SPEAKING);
  EXPECT_EQ(driver->wait_spoken(watch_key, 60000), SpeechWait::KEY);
  driver->set_mode(0x5A);
  EXPECT_EQ(driver->mode(), 0x5A);
}

// The voice of the definition file reaches the server when the driver connects: the
// paced module is chosen by name and speaks with the rate, pitch, volume, voice and
// language given; a voice set while connected applies from the next text.
TEST_F(SpeechDispatcher, TheVoiceReachesTheServer) {
  ScopedEnv speech("TANLOG_SPEECH", "spd");
  SpeechVoice voice;
  voice.rate = -30;
  voice.pitch = 20;
  voice.volume = 100;
  voice.voice = "taro";
  voice.module = "paced";
  speech_set_voice(voice);
  vdm_attach();
  ASSERT_EQ(vdm_present(), 1);
  speak("first words", SPEECH_LEVEL_TEXT);
  EXPECT_NE(server_->wait_for_paced("start\t-0.30 0.20 1.00 taro ja\tfirst words"), NPOS)
      << server_->paced_log();
  voice.rate = 250;  // kept within -100 to 100
  voice.language = "en";
  voice.voice = "";
  speech_set_voice(voice);
  speak("second words", SPEECH_LEVEL_TEXT);
  EXPECT_NE(server_->wait_for_paced("start\t1.00 0.20 1.00 bob en\tsecond words"), NPOS)
      << server_->paced_log();
  vdm_detach();
}

TEST(SpeechDispatcherLost, AServerThatGoesAwayStopsNothing) {
  SpeechServer server;
  START_SPEECH_SERVER_OR_SKIP(server, SpeechModule::ESPEAK);
  FreshSpeech fresh;
  ScopedEnv address("SPEECHD_ADDRESS", server.address().c_str());
  ScopedEnv spawn("SPEECHD_CMD", "/nonexistent-tanlog/speech-dispatcher");
  ScopedEnv speech("TANLOG_SPEECH", "spd");
  ScratchDir dir;
  ScopedEnv broadcast("TANLOG_SPEECH_BROADCAST", dir.file("bc").c_str());
  vdm_attach();
  ASSERT_EQ(vdm_present(), 1);
  speech_set_key_watch(watch_no_key);
  speak(long_text("LONG").c_str(), SPEECH_LEVEL_TEXT);
  ASSERT_NE(server.wait_for("DATA:|LONG"), NPOS);
  server.stop();
  // No SIGPIPE, no hang: the texts still reach the broadcast.
  speak("after the server", SPEECH_LEVEL_TEXT);
  speech_silence();
  speak("and again", SPEECH_LEVEL_TEXT);
  vdm_detach();
  std::string bc = read_bytes(dir.file("bc"));
  EXPECT_NE(bc.find("0011\tafter the server\n0011\tand again\n"), NPOS);
}

// The viewer on a real terminal, speaking through a server that is killed in the middle
// of the run: the viewer goes on working, silent, with speech shown off, and is never
// stuck; a message opened afterwards stays open (automatic reading does not race on).
TEST(SpeechDispatcherLost, AViewerOutlivesAKilledServer) {
  if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
  SpeechServer server;
  START_SPEECH_SERVER_OR_SKIP(server, SpeechModule::ESPEAK);
  ScratchDir dir;
  const std::string log = dir.file("nifty.log");
  write_bytes(log, read_bytes(sample("nifty_new.log")));
  auto q = [](const std::string& s) { return "'" + s + "'"; };
  TmuxPane pane("TERM=tmux-256color TANLOG_SPEECH=spd SPEECHD_ADDRESS=" + q(server.address()) +
                " SPEECHD_CMD=/nonexistent-tanlog/speech-dispatcher TNL_HIST= VQDEF=/nonexistent " +
                q(TANLOG_BIN) + " " + q(log) + "; echo \"EXIT=$?\"; sleep 60");
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.wait_for_text("新しいエディタの使い心地")) << pane.screen();
  pane.type("Enter");
  ASSERT_NE(server.wait_for("DATA:"), NPOS);  // the viewer is reading aloud through it
  server.kill_now();
  ASSERT_TRUE(pane.wait_for([](const std::string& s) { return s.find("VDM Of") != NPOS; }))
      << pane.screen();
  ASSERT_TRUE(pane.press("Escape", "FileName:")) << pane.screen();  // the reading has stopped

  // Whichever message reading aloud had reached, the one opened now stays open.
  pane.key("Enter");
  ASSERT_TRUE(pane.wait_for([](const std::string& s) { return s.find("FileName:") == NPOS; }))
      << pane.screen();
  std::this_thread::sleep_for(300ms);
  const std::string opened = without_clock(pane.screen());
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(without_clock(pane.screen()), opened);
  EXPECT_NE(pane.screen().find("VDM Of"), NPOS) << pane.screen();
  ASSERT_TRUE(pane.press("Escape", "FileName:")) << pane.screen();
  pane.key("q");
  ASSERT_TRUE(pane.wait_for_text("EXIT=0")) << pane.screen();
}

}  // namespace

namespace {

// The driver's own account of a server that goes away and comes back: LOST once, texts
// meanwhile cost nothing, and the next text after the server is back opens a new
// connection (BACK) and is heard.
TEST(SpeechDispatcherLost, TheNextTextAfterARestartIsHeard) {
  SpeechServer server;
  START_SPEECH_SERVER_OR_SKIP(server, SpeechModule::ESPEAK);
  FreshSpeech fresh;
  ScopedEnv address("SPEECHD_ADDRESS", server.address().c_str());
  ScopedEnv spawn("SPEECHD_CMD", "/nonexistent-tanlog/speech-dispatcher");
  ScopedEnv speech("TANLOG_SPEECH", "spd");
  vdm_attach();
  ASSERT_EQ(vdm_present(), 1);
  EXPECT_EQ(speech_take_event(), SpeechEvent::NONE);
  speak("before the end", SPEECH_LEVEL_TEXT);
  ASSERT_NE(server.wait_for("DATA:|before the end"), NPOS);
  server.kill_now();
  auto deadline = std::chrono::steady_clock::now() + 5s;
  SpeechEvent e = SpeechEvent::NONE;
  while (e == SpeechEvent::NONE && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
    e = speech_take_event();
  }
  EXPECT_EQ(e, SpeechEvent::LOST);
  speak("while away", SPEECH_LEVEL_TEXT);  // tries, fails, says nothing more
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(speech_take_event(), SpeechEvent::NONE);
  std::string why;
  ASSERT_TRUE(server.start(&why)) << why;
  const size_t from = server.log().size();
  speak("after the restart", SPEECH_LEVEL_TEXT);
  EXPECT_NE(server.wait_for("DATA:|after the restart", 0), NPOS) << server.log().substr(from);
  deadline = std::chrono::steady_clock::now() + 5s;
  e = SpeechEvent::NONE;
  while (e == SpeechEvent::NONE && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
    e = speech_take_event();
  }
  EXPECT_EQ(e, SpeechEvent::BACK);
  vdm_detach();
}

}  // namespace
