#include "speech/speech.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "speech/speech_test_support.h"
#include "tests/test_support.h"
#include "text/sjis.h"

namespace {

// Makes the default address and the server start of libspeechd lead nowhere, as on a
// machine without speech-dispatcher.
struct NoSpeechDispatcher {
  ScopedEnv address{"SPEECHD_ADDRESS", "unix_socket:/nonexistent-tanlog/speechd.sock"};
  ScopedEnv command{"SPEECHD_CMD", "/nonexistent-tanlog/speech-dispatcher"};
};

// Captures what is written to standard output and standard error while it lives.
class CapturedStdio {
 public:
  explicit CapturedStdio(const std::string& path) : path_(path) {
    fflush(stdout);
    fflush(stderr);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    saved_out_ = dup(1);
    saved_err_ = dup(2);
    dup2(fd, 1);
    dup2(fd, 2);
    close(fd);
  }
  std::string finish() {
    fflush(stdout);
    fflush(stderr);
    dup2(saved_out_, 1);
    dup2(saved_err_, 2);
    close(saved_out_);
    close(saved_err_);
    return read_bytes(path_);
  }

 private:
  std::string path_;
  int saved_out_, saved_err_;
};

TEST(SpeechFilter, PriorityAndCategories) {
  struct Case {
    SpeechLevel level;
    bool wanted;
  } cases[] = {
      {0x10, false},    // priority 0: never, whatever the categories
      {0xFFF0, false},  // priority 0 with every category bit
      {0x01, false},    // priority 1 without a category bit
      {0x03, false},    // priority 3 without a category bit
      {0x11, true},     // the viewer's own level
      {0x8002, true},   // priority 2, top category bit
      {0x04, true},     // sure priority: no category needed
      {0x0F, true},    {0x00, false},
  };
  for (const Case& c : cases) EXPECT_EQ(speech_wanted(c.level), c.wanted) << std::hex << c.level;
  EXPECT_TRUE(speech_wanted(SPEECH_LEVEL_TEXT));

  uint16_t old_mask = g_speechCategories;
  g_speechCategories = 0x0020;
  EXPECT_FALSE(speech_wanted(0x11));  // category bit 4 is outside the mask
  EXPECT_TRUE(speech_wanted(0x21));
  EXPECT_TRUE(speech_wanted(0x14));  // sure priority ignores the mask
  g_speechCategories = old_mask;
}

TEST(SpeechResidency, TestedOncePerRun) {
  FreshSpeech fresh;
  ScratchDir dir;
  std::string log = dir.file("speech.log");
  {
    ScopedEnv speech("TANLOG_SPEECH", ("log:" + log).c_str());
    EXPECT_EQ(g_vdmState, -1);
    EXPECT_EQ(vdm_present(), 1);
    EXPECT_EQ(g_vdmState, 1);
  }
  {
    // A changed setting is not looked at again: the driver chosen first stays.
    ScopedEnv speech("TANLOG_SPEECH", "none");
    EXPECT_EQ(vdm_present(), 1);
    speak("a", SPEECH_LEVEL_TEXT);
    EXPECT_EQ(read_bytes(log), "say\ta\n");
  }
  speech_reset();
  {
    ScopedEnv speech("TANLOG_SPEECH", "none");
    EXPECT_EQ(vdm_present(), 0);
    EXPECT_EQ(g_vdmState, 0);
  }
  {
    ScopedEnv speech("TANLOG_SPEECH", ("log:" + dir.file("later.log")).c_str());
    EXPECT_EQ(vdm_present(), 0);
    speak("b", SPEECH_LEVEL_TEXT);
    vdm_attach();
    vdm_detach();
    EXPECT_FALSE(std::filesystem::exists(dir.file("later.log")));
  }
}

TEST(SpeechResidency, DriverChoiceFromTheSetting) {
  ScratchDir dir;
  NoSpeechDispatcher no_server;
  std::string log = "log:" + dir.file("x.log");
  std::string upper_log = "LOG:" + dir.file("y.log");
  struct Case {
    const char* setting;  // null: not set
    int present;
    bool message;  // one line on standard error
  } cases[] = {
      {nullptr, 0, false},
      {"auto", 0, false},
      {"AUTO", 0, false},
      {"", 0, false},
      {"bogus", 0, false},
      {"none", 0, false},
      {"None", 0, false},
      {"log:", 0, false},
      // Asked for by name, speech-dispatcher stays in use without a server, to be tried
      // again on the next text.
      {"spd", 1, true},
      {log.c_str(), 1, false},
      {upper_log.c_str(), 1, false},
  };
  for (const Case& c : cases) {
    FreshSpeech fresh;
    ScopedEnv speech("TANLOG_SPEECH", c.setting);
    CapturedStdio captured(dir.file("out"));
    int present = vdm_present();
    std::string out = captured.finish();
    std::string name = c.setting ? c.setting : "(unset)";
    EXPECT_EQ(present, c.present) << name;
    if (c.message) {
      EXPECT_EQ(out.rfind("speech-dispatcher: ", 0), 0u) << name << ": " << out;
      EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
    } else {
      EXPECT_EQ(out, "") << name;
    }
  }
}

TEST(SpeechBroadcast, WithoutDriverTheTextsStillGoOut) {
  FreshSpeech fresh;
  ScratchDir dir;
  NoSpeechDispatcher no_server;
  ScopedEnv speech("TANLOG_SPEECH", "auto");
  ScopedEnv broadcast("TANLOG_SPEECH_BROADCAST", dir.file("bc").c_str());
  vdm_attach();
  EXPECT_EQ(vdm_present(), 0);
  speak(SJ("本文の一行").c_str(), SPEECH_LEVEL_TEXT);
  speak("never", 0x10);
  speak("no category", 0x01);
  speak("sure", 0x04);
  speak_after(SJ("題").c_str(), 0x8011);
  vdm_say("only said");  // not a broadcast by itself
  speech_broadcast("direct", 0xABCD);
  vdm_detach();
  EXPECT_EQ(read_bytes(dir.file("bc")), "0011\t本文の一行\n0004\tsure\n8011\t題\nABCD\tdirect\n");
  EXPECT_EQ(g_vdmSavedMode, 0);

  // The state other modules' tests force: resident, yet no driver open.
  g_vdmState = 1;
  speak("forced", SPEECH_LEVEL_TEXT);
  speech_silence();
  vdm_attach();
  vdm_detach();
}

TEST(SpeechRecording, AttachAndDetachRoundTripTheMode) {
  FreshSpeech fresh;
  ScratchDir dir;
  std::string log = dir.file("speech.log");
  ScopedEnv speech("TANLOG_SPEECH", ("log:" + log).c_str());
  ScopedEnv broadcast("TANLOG_SPEECH_BROADCAST", nullptr);
  vdm_attach();
  EXPECT_EQ(g_vdmSavedMode, 0x01);
  speak(SJ("こんにちは").c_str(), SPEECH_LEVEL_TEXT);
  speak("silent", 0x10);
  speak_after(SJ("たいとる:").c_str(), SPEECH_LEVEL_TEXT);
  vdm_detach();
  speak("after the end", SPEECH_LEVEL_TEXT);
  EXPECT_EQ(read_bytes(log), "mode\t10\nsay\tこんにちは\nsay\tたいとる:\nmode\t01\n");
}

TEST(SpeechRecording, TextsBecomeOneUtf8LineEach) {
  FreshSpeech fresh;
  ScratchDir dir;
  std::string log = dir.file("speech.log");
  ScopedEnv speech("TANLOG_SPEECH", ("log:" + log).c_str());
  ScopedEnv broadcast("TANLOG_SPEECH_BROADCAST", dir.file("bc").c_str());
  speak("a\tb\r\nc\x1B[2J", SPEECH_LEVEL_TEXT);  // control bytes
  speak("\x82\xA0\xFF\x81", SPEECH_LEVEL_TEXT);  // "あ", a stray byte, a cut-off lead byte
  speak("", SPEECH_LEVEL_TEXT);                  // the empty text at the end of a line
  speak("\xB1\xB2", SPEECH_LEVEL_TEXT);          // half-width katakana
  EXPECT_EQ(read_bytes(log), "say\ta b  c [2J\nsay\tあ\xEF\xBF\xBD\xEF\xBF\xBD\nsay\t\nsay\tｱｲ\n");
  EXPECT_EQ(read_bytes(dir.file("bc")),
            "0011\ta b  c [2J\n0011\tあ\xEF\xBF\xBD\xEF\xBF\xBD\n0011\t\n0011\tｱｲ\n");
}

TEST(SpeechRecording, NothingToWaitForDuringAutomaticReading) {
  FreshSpeech fresh;
  ScratchDir dir;
  ScopedEnv speech("TANLOG_SPEECH", ("log:" + dir.file("speech.log")).c_str());
  static int watch_calls;
  watch_calls = 0;
  speech_set_key_watch([](int) {
    ++watch_calls;
    return false;
  });
  speak("line 1", SPEECH_LEVEL_TEXT);
  EXPECT_EQ(speech_wait_spoken(1000), SpeechProgress::SPOKEN);
  speak("line 2", SPEECH_LEVEL_TEXT);
  EXPECT_EQ(watch_calls, 0);
  EXPECT_EQ(read_bytes(dir.file("speech.log")), "say\tline 1\nsay\tline 2\n");
}

TEST(SpeechRecording, UnwritablePlacesNeverStopTheProgram) {
  ScratchDir dir;
  std::string fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::vector<std::string> paths = {dir.file("missing/dir/speech.log"), "/dev/full", fifo,
                                    dir.path()};
  for (const std::string& path : paths) {
    bool ok = finishes_within(20, [&] {
      FreshSpeech fresh;
      ScopedEnv speech("TANLOG_SPEECH", ("log:" + path).c_str());
      ScopedEnv broadcast("TANLOG_SPEECH_BROADCAST", path.c_str());
      vdm_attach();
      if (vdm_present() != 1) _exit(2);
      for (int i = 0; i < 100; ++i) speak("text", SPEECH_LEVEL_TEXT);
      vdm_detach();
    });
    EXPECT_TRUE(ok) << path;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

}  // namespace

namespace {

// What was last said comes again whole: the text that cut what came before, then the
// texts that followed it; nothing said yet, nothing again.
TEST(SpeechRecording, RepeatSaysTheLastTextsAgain) {
  FreshSpeech fresh;
  ScratchDir dir;
  const std::string log = dir.file("speech.log");
  ScopedEnv speech("TANLOG_SPEECH", ("log:" + log).c_str());
  ScopedEnv broadcast("TANLOG_SPEECH_BROADCAST", nullptr);
  speech_repeat();
  speak("old", SPEECH_LEVEL_TEXT);
  speak("where", SPEECH_LEVEL_TEXT);
  speak_after("title", SPEECH_LEVEL_TEXT);
  speak_after("line", SPEECH_LEVEL_TEXT);
  speech_repeat();
  EXPECT_EQ(read_bytes(log),
            "say\told\nsay\twhere\nsay\ttitle\nsay\tline\nsay\twhere\nsay\ttitle\nsay\tline\n");
}

}  // namespace
