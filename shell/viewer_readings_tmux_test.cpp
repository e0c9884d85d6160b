// What the stock voice makes of the viewer: tanlog in a tmux pane, speaking through a
// private speech-dispatcher whose "phonemes" module hands every text to espeak-ng's
// Japanese voice and logs its phonemes (tests/speech_server.h). Walking the screens of
// every kind's sample and of generated logs, no text may come out as espeak's "Chinese
// letter" (a kanji it cannot read), nor, where the text holds no Latin word, switch to
// English (a symbol said as an English word).
#include <chrono>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "readings/speech_readings.h"
#include "tests/reference_scan.h"
#include "tests/speech_server.h"
#include "tests/test_support.h"
#include "tests/tmux_pane.h"
#include "text/shell_quote.h"
#include "text/sjis.h"

namespace {

using namespace std::chrono_literals;

struct Heard {
  std::string text;
  std::string phonemes;
};

std::vector<Heard> heard_texts(const std::string& log) {
  std::vector<Heard> out;
  size_t at = 0;
  while (at < log.size()) {
    size_t end = log.find('\n', at);
    if (end == std::string::npos) break;
    const std::string line = log.substr(at, end - at);
    at = end + 1;
    const size_t tab = line.rfind('\t');
    if (tab != std::string::npos) out.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  return out;
}

bool has_latin_letter(const std::string& text) {
  for (const char c : text)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return false;
}

// The texts espeak would say wrongly, one line each with its phonemes.
std::string faults(const std::vector<Heard>& heard) {
  std::string out;
  for (const Heard& h : heard) {
    // espeak's "Chinese letter" for a kanji, "Japanese letter" for a kana it cannot place.
    const bool chinese_letter = h.phonemes.find("tS'aIni:z") != std::string::npos ||
                                h.phonemes.find("dZ'ap@ni:z") != std::string::npos;
    const bool english = !has_latin_letter(h.text) && h.phonemes.find("(en)") != std::string::npos;
    if (chinese_letter || english) out += h.text + "  ->  " + h.phonemes + "\n";
  }
  return out;
}

bool heard_text(const std::vector<Heard>& heard, const std::string& text) {
  for (const Heard& h : heard)
    if (h.text.find(text) != std::string::npos) return true;
  return false;
}

class ViewerHeardInJapanese : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
    START_SPEECH_SERVER_OR_SKIP(server_, SpeechModule::PHONEMES);
  }

  // tanlog with `args`, speaking every move (TNL_SPEAK_LIST) with readings as `readings`
  // says; `env` goes before it on the command line.
  std::string command(const std::string& args, const std::string& readings = "kana",
                      const std::string& env = "") {
    write_bytes(dir_.file("VQ.DEF"), "TNL_SPEAK_LIST\t1\r\nTNL_SPEECH_READINGS\t" + readings +
                                         "\r\nTNL_SPEECH_MODULE\tphonemes\r\n");
    return env + " SPEECHD_ADDRESS=" + shell_quote(server_.address()) +
           " SPEECHD_CMD=/nonexistent-tanlog/speech-dispatcher TANLOG_SPEECH=spd TNL_HIST= KZ="
           " VQDEF=" +
           shell_quote(dir_.file("VQ.DEF")) + " " + shell_quote(TANLOG_BIN) + " " + args +
           "; echo \"EXIT=$?\"; sleep 60";
  }

  // The texts the voice has been handed, once `count` of them have come (or 20 s passed)
  // and no more came for half a second.
  std::vector<Heard> settle(size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    size_t seen = 0;
    for (;;) {
      std::this_thread::sleep_for(500ms);
      const std::vector<Heard> h = heard_texts(server_.phoneme_log());
      if ((h.size() >= count && h.size() == seen) || std::chrono::steady_clock::now() > deadline)
        return h;
      seen = h.size();
    }
  }

  // A title list walked as a listener walks it: titles, a message line by line and
  // character by character, the position, the help window.
  static void walk_title_list(const TmuxPane& pane) {
    for (const char* k : {"Down", "Down",  "Down",  "Up",     "I",     "Enter", "Down",  "Down",
                          "I",    "Tab",   "Right", "Right",  "Right", "Right", "Right", "Right",
                          "Tab",  "Enter", "F11",   "Escape", "Down",  "Enter", "Right", "Enter"})
      pane.type(k);
  }

  SpeechServer server_;
  ScratchDir dir_;
};

struct SampleCase {
  const char* name;
  const char* args;  // after the program, with the sample's path in %s
  const char* path;
};

void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.name; }

class SamplesHeardInJapanese : public ViewerHeardInJapanese,
                               public testing::WithParamInterface<SampleCase> {};

TEST_P(SamplesHeardInJapanese, NoKanjiOrSymbolIsLost) {
  const SampleCase& c = GetParam();
  TmuxPane pane(command(std::string(c.args) + " " + shell_quote(sample(c.path))));
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.wait_for_text("FileName:")) << pane.screen();
  walk_title_list(pane);
  const std::vector<Heard> heard = settle(10);
  EXPECT_GE(heard.size(), 10u) << server_.phoneme_log();
  EXPECT_EQ(faults(heard), "");
  EXPECT_EQ(pane.screen().find("EXIT="), std::string::npos) << pane.screen();
}

INSTANTIATE_TEST_SUITE_P(EveryKind, SamplesHeardInJapanese,
                         testing::Values(SampleCase{"kz", "", "sample.kzd"},
                                         SampleCase{"nifty", "", "nifty_new.log"},
                                         SampleCase{"old_nifty", "/oldnif", "oldnif/nifold.log"},
                                         SampleCase{"abcnet", "", "abcnet.log"},
                                         SampleCase{"awatalk", "", "awatalk.log"},
                                         SampleCase{"lyric", "", "songs.ksi"}),
                         [](const testing::TestParamInfo<SampleCase>& p) { return p.param.name; });

// Generated logs of every kind: their titles, dates, numbers and bodies of mixed text.
TEST_F(ViewerHeardInJapanese, GeneratedLogsOfEveryKind) {
  const char* const names[] = {"gen.kzd", "gen.nif", "gen_old.nif",
                               "gen.abc", "gen.awa", "gen.ksi"};
  size_t n = 0;
  for (const KindOptions& k : every_kind_options()) {
    TitleLogShape shape;
    shape.kind = k.kind;
    shape.old_nifty = k.old_nifty;
    shape.titles = 12;
    const std::string path = dir_.file(names[n++]);
    write_bytes(path, generate_title_log(shape));
    std::string args;
    for (const std::string& a : k.args) args += a + " ";
    const size_t before = heard_texts(server_.phoneme_log()).size();
    {
      TmuxPane pane(command(args + shell_quote(path)));
      ASSERT_TRUE(pane.started());
      ASSERT_TRUE(pane.wait_for_text("FileName:")) << args << pane.screen();
      walk_title_list(pane);
      pane.type("q");
      settle(before + 8);
    }
  }
  const std::vector<Heard> heard = heard_texts(server_.phoneme_log());
  EXPECT_GE(heard.size(), 48u) << server_.phoneme_log();
  EXPECT_EQ(faults(heard), "");
}

// The file selection window: names, kinds and its help.
TEST_F(ViewerHeardInJapanese, FileSelection) {
  TmuxPane pane(command(shell_quote(std::string(SAMPLES_DIR) + "/")));
  ASSERT_TRUE(pane.started());
  std::this_thread::sleep_for(1500ms);
  for (const char* k : {"Down", "Down", "Tab", "Down", "Tab", "Up", "F11", "Escape", "Down"})
    pane.type(k);
  const std::vector<Heard> heard = settle(5);
  EXPECT_GE(heard.size(), 5u) << server_.phoneme_log();
  EXPECT_EQ(faults(heard), "");
}

// The first NIFTY title is heard as its words: the names and the subject in kana, the
// message number as a number.
TEST_F(ViewerHeardInJapanese, TitleInKana) {
  TmuxPane pane(command(shell_quote(sample("nifty_new.log"))));
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.wait_for_text("FileName:")) << pane.screen();
  pane.type("Down");
  pane.type("Up");
  const std::vector<Heard> heard = settle(2);
  EXPECT_TRUE(heard_text(heard, "ヤマダ タロウ")) << server_.phoneme_log();
  EXPECT_TRUE(heard_text(heard, "アタラシイ")) << server_.phoneme_log();
  EXPECT_EQ(faults(heard), "");
}

// Readings off: the voice is handed the text as it stands, kanji and all (a voice that
// reads them itself).
TEST_F(ViewerHeardInJapanese, ReadingsOffHandsTheTextAsItIs) {
  TmuxPane pane(command(shell_quote(sample("nifty_new.log")), "off"));
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.wait_for_text("FileName:")) << pane.screen();
  pane.type("Down");
  pane.type("Up");
  const std::vector<Heard> heard = settle(2);
  EXPECT_TRUE(heard_text(heard, "山田")) << server_.phoneme_log();
}

// Without MeCab's dictionary the texts go on as they are, and the viewer says once, in
// kana, that the readings are missing.
TEST_F(ViewerHeardInJapanese, MissingDictionaryIsToldOnceInKana) {
  write_bytes(dir_.file("mecabrc"), "dicdir = " + dir_.file("no-dictionary") + "\n");
  TmuxPane pane(command(shell_quote(sample("nifty_new.log")), "kana",
                        "MECABRC=" + shell_quote(dir_.file("mecabrc"))));
  ASSERT_TRUE(pane.started());
  // Told as soon as the speech thread has found it out, before any key.
  EXPECT_TRUE(wait_for_result_row(pane, READINGS_MISSING_NOTICE)) << pane.screen();
  EXPECT_NE(server_.wait_for_phonemes(READINGS_MISSING_NOTICE), std::string::npos);
  pane.type("Down");
  pane.type("Down");
  const std::vector<Heard> heard = settle(3);
  size_t told = 0;
  for (const Heard& h : heard) told += h.text == READINGS_MISSING_NOTICE;
  EXPECT_EQ(told, 1u) << server_.phoneme_log();
  EXPECT_EQ(pane.screen().find("EXIT="), std::string::npos) << pane.screen();
}

}  // namespace
