/*
 * Checks how a definition file, the environment and the screen's line count turn into values of
 * the settings globals. Tests that need file content write it as VQ.DEF into a scratch current
 * directory, run read_settings and compare the globals; the last test runs load_settings against
 * headless consoles, because the line mode needs a screen. Environment, current directory and
 * settings globals belong to the whole process, so the fixture isolates them before a test and
 * puts them back after it. Tables of cases reuse the same globals: some reset them between cases,
 * others leave that out on purpose of the check or need no reset.
 */
#include "settings/settings.h"

#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "console/headless_backend.h"
#include "console/system_services.h"
#include "console/text_screen.h"
#include "tests/test_support.h"

extern char** environ;

namespace {

// Saves the whole environment and the settings globals, and puts both back afterwards.
class SettingsTest : public ::testing::Test {
 protected:
  // The environment is copied before anything is changed, since TearDown rebuilds it from this
  // copy alone. The globals are reset last, so each test starts from the built-in values.
  void SetUp() override {
    for (char** e = environ; *e; ++e) saved_env_.push_back(*e);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    saved_cwd_ = cwd;
    // Nothing of the machine's own configuration may be found.
    for (const char* name : {"VQDEF", "TMP", "VQ_CLIP", "TNL_HIST", "XDG_CONFIG_HOME", "KZ"})
      unsetenv(name);
    // HOME matters because XDG_CONFIG_HOME is now unset, which makes the lookup fall back to
    // .config/tanlog under HOME. PATH is searched too, so it is narrowed to one scratch directory.
    setenv("HOME", home_.path().c_str(), 1);
    setenv("PATH", path_dir_.path().c_str(), 1);
    ASSERT_EQ(chdir(cwd_.path().c_str()), 0);
    reset_globals();
  }
  // Leaves the scratch directory first, then empties the environment so that variables added by a
  // test disappear, and puts the saved entries back one by one.
  void TearDown() override {
    ASSERT_EQ(chdir(saved_cwd_.c_str()), 0);
    clearenv();
    for (const std::string& e : saved_env_) {
      // The entry is copied into storage() because saved_env_ dies with the fixture, while the
      // environment goes on pointing at the string.
      storage().push_back(e);
      putenv(storage().back().data());
    }
    reset_globals();
  }
  // A deque keeps its elements in place when it grows at the end. In a vector a short string,
  // whose characters lie inside the object, would move and leave the environment with a dangling
  // pointer. The list is static so that it outlives each fixture, and nothing is removed from it.
  static std::deque<std::string>& storage() {
    static std::deque<std::string> s;  // putenv keeps pointers into these
    return s;
  }
  static void reset_globals() {
    // Graphics and screen lines are declared with the display mode, apart from the settings, yet
    // reading settings changes them too, so both resets belong together.
    reset_display_mode();
    reset_settings();
  }
  // Reads the settings from a definition file with exactly these bytes.
  int read_from(const std::string& bytes) {
    // Found through the current directory, which SetUp made a scratch one. VQDEF and the program's
    // directory are searched earlier, so VQDEF must stay unset and no VQ.DEF or vq.def may lie
    // beside the test program. The globals are not reset here; a test that needs that does it
    // itself.
    std::string def = cwd_.file("VQ.DEF");
    write_bytes(def, bytes);
    return read_settings();
  }
  // Takes the entry whole, so a test can place blanks or TABs around the "=" itself.
  static void putenv_kept(const std::string& entry) {
    storage().push_back(entry);
    putenv(storage().back().data());
  }

  // GoogleTest builds a new fixture object for each test, so files written by one test are not
  // seen by the next.
  ScratchDir home_, path_dir_, cwd_;
  std::vector<std::string> saved_env_;
  std::string saved_cwd_;
};

// The first digit is the colour, "+" adds 40 and "_" adds 80: "2+" gives 2 + 40 = 42 and "7_"
// gives 7 + 80 = 87. Switches use the same form, which is why TNL_VDM_STOP with "1+" is off: it
// reads as 41, not 1.
TEST_F(SettingsTest, ColourValueForms) {
  struct Case {
    const char* line;
    int* global;
    int expected;
  } cases[] = {
      {"INFO_COLOR\t2+", &g_infoColour, 42},
      {"INFO_COLOR 2+", &g_infoColour, 7},  // the value begins with the blank
      {"INFO_COLOR\t\t7_", &g_infoColour, 87},
      {"INFO_DATA_COLOR\t3", &g_infoDataColour, 3},
      {"LINE_COLOR\t6xyz", &g_lineColour, 6},
      {"  \tLINE_COLOR\t2;old", &g_lineColour, 2},
      {"FUNC_COMMAND\t5 ;comment text", &g_funcColour, 5},
      {"FUNC_COMMAND\t+5", &g_funcColour, 45},  // no digit first: default stays
      {"TITLE_COLOR", &g_titleColour, 45},      // key alone: no value
      {"TITLE_COLOR\t4_", &g_titleColour, 84},
      {";INFO_COLOR\t3", &g_infoColour, 7},  // a comment never matches
      {"XINFO_COLOR\t3", &g_infoColour, 7},
      {"TNL_VDM_STOP\t1", &g_vdmStop, 1},
      {"TNL_VDM_STOP\t2", &g_vdmStop, 0},
      {"TNL_VDM_STOP\t1+", &g_vdmStop, 0},
      {"TNL_VDM_STOP\t0", &g_vdmStop, 0},
  };
  for (const Case& c : cases) {
    // Needed because cases share globals: the second expects the default 7 in g_infoColour, which
    // the first has just set to 42.
    reset_globals();
    ASSERT_EQ(read_from(std::string(c.line) + "\r\n"), 0);
    EXPECT_EQ(*c.global, c.expected) << c.line;
  }
}

TEST_F(SettingsTest, ListeningSettings) {
  // Off and the server's own voice by default; read marks on.
  ASSERT_EQ(read_from("G-\r\n"), 0);
  EXPECT_EQ(g_speakList, 0);
  EXPECT_EQ(g_readMarks, 1);
  // An empty optional means that no level was given and the server's own applies; a level of 0
  // would be a real setting.
  EXPECT_FALSE(g_speechVoice.rate || g_speechVoice.pitch || g_speechVoice.volume);
  EXPECT_EQ(g_speechVoice.voice, "");
  EXPECT_EQ(g_speechVoice.module, "");
  EXPECT_EQ(g_speechVoice.language, "ja");

  // One file with all forms at once: signed numbers, a number followed by a comment, and a voice
  // name whose outer blanks go while the inner one stays.
  ASSERT_EQ(read_from("TNL_SPEAK_LIST\t1\r\nTNL_READ_MARKS\t1\r\nTNL_SPEECH_RATE\t-30\r\nTNL_"
                      "SPEECH_PITCH\t+15 ; higher\r\n"
                      "TNL_SPEECH_VOLUME\t100\r\nTNL_SPEECH_VOICE\t  japanese female  \r\n"
                      "TNL_SPEECH_MODULE\topenjtalk\r\nTNL_SPEECH_LANG\ten\r\n"),
            0);
  EXPECT_EQ(g_speakList, 1);
  EXPECT_EQ(g_readMarks, 1);
  EXPECT_EQ(g_speechVoice.rate, -30);
  EXPECT_EQ(g_speechVoice.pitch, 15);
  EXPECT_EQ(g_speechVoice.volume, 100);
  EXPECT_EQ(g_speechVoice.voice, "japanese female");
  EXPECT_EQ(g_speechVoice.module, "openjtalk");
  EXPECT_EQ(g_speechVoice.language, "en");

  // Odd values: levels kept within -100 to 100, no number leaves the server's own, an
  // empty language is Japanese, any TNL_SPEAK_LIST but 1 is off.
  const struct {
    const char* value;
    // nullopt and 0 are different results here: "0" asks for level 0, while "fast", "-" or "12x"
    // ask for nothing. The value -999999999999 does not fit a 32-bit int, so it must end at -100
    // without wrapping round.
    std::optional<int> rate;
  } levels[] = {{"250", 100},
                {"-999999999999", -100},
                {"fast", std::nullopt},
                {"", std::nullopt},
                {"-", std::nullopt},
                {"12x", std::nullopt},
                {"0", 0}};
  // There is no reset between rounds, so "fast" right after a round that gave -100 also shows that
  // an unusable value does not keep the earlier level.
  for (const auto& l : levels) {
    ASSERT_EQ(read_from(std::string("TNL_SPEECH_RATE\t") + l.value +
                        "\r\nTNL_SPEECH_LANG\t\r\n"
                        "TNL_SPEAK_LIST\t2\r\n"),
              0);
    EXPECT_EQ(g_speechVoice.rate, l.rate) << l.value;
    EXPECT_EQ(g_speechVoice.language, "ja");
    EXPECT_EQ(g_speakList, 0);
  }
}

// Read marks are on unless TNL_READ_MARKS is 0; TNL_READ_WHEN is open unless end or key
// is written (in any case).
TEST_F(SettingsTest, ReadMarksAndWhatMarksARead) {
  const struct {
    const char* lines;
    int marks;
    ReadWhen when;
  } cases[] = {
      {"G-\r\n", 1, ReadWhen::OPEN},
      {"TNL_READ_MARKS\t0\r\n", 0, ReadWhen::OPEN},
      {"TNL_READ_MARKS\t1\r\nTNL_READ_WHEN\tend\r\n", 1, ReadWhen::END},
      {"TNL_READ_MARKS\t2\r\nTNL_READ_WHEN\t KEY ; M only\r\n", 1, ReadWhen::KEY},
      {"TNL_READ_MARKS\toff\r\nTNL_READ_WHEN\topen\r\n", 1, ReadWhen::OPEN},
      {"TNL_READ_WHEN\tlater\r\n", 1, ReadWhen::OPEN},
  };
  // The globals are not reset between cases, so a key missing from the lines must return to its
  // default: the last case expects marks on and OPEN although KEY was set two cases before.
  for (const auto& c : cases) {
    ASSERT_EQ(read_from(c.lines), 0);
    EXPECT_EQ(g_readMarks, c.marks) << c.lines;
    EXPECT_EQ(g_readWhen, c.when) << c.lines;
  }
}

// Readings for a voice that reads no kanji: auto unless kana or off is written (in any
// case); the character mode describes characters unless TNL_CHAR_DETAIL is 0.
TEST_F(SettingsTest, ReadingsAndCharacterDetail) {
  const struct {
    const char* lines;
    ReadingsMode readings;
    bool detail;
  } cases[] = {
      {"G-\r\n", ReadingsMode::AUTO, true},
      {"TNL_SPEECH_READINGS\tkana\r\nTNL_CHAR_DETAIL\t0\r\n", ReadingsMode::KANA, false},
      {"TNL_SPEECH_READINGS\t OFF ; a voice that reads kanji\r\n", ReadingsMode::OFF, true},
      {"TNL_SPEECH_READINGS\tmaybe\r\nTNL_CHAR_DETAIL\t1\r\n", ReadingsMode::AUTO, true},
      {"TNL_CHAR_DETAIL\tno\r\n", ReadingsMode::AUTO, true},
  };
  // Again without a reset: the last case has no readings line and must give AUTO.
  for (const auto& c : cases) {
    ASSERT_EQ(read_from(c.lines), 0);
    EXPECT_EQ(g_speechVoice.readings, c.readings) << c.lines;
    EXPECT_EQ(g_speechVoice.char_detail, c.detail) << c.lines;
  }
}

// The listening switches: 1 is on; another value, a value not in the colour form, or no
// line at all is off.
TEST_F(SettingsTest, SpeakKeysAndTypeAheadAreSwitches) {
  // No definition file has been read yet, so these are the values left by reset_settings.
  EXPECT_EQ(g_speakKeys, 0);
  EXPECT_EQ(g_typeAhead, 0);
  const struct {
    const char* lines;
    int speak_keys;
    int type_ahead;
  } cases[] = {
      {"TNL_SPEAK_KEYS\t1\r\nTNL_TYPEAHEAD\t1\r\n", 1, 1},
      {"TNL_SPEAK_KEYS\t1 ; names\r\n", 1, 0},
      {"TNL_TYPEAHEAD\t1\r\nTNL_TYPEAHEAD\t0\r\n", 0, 1},  // the first line counts
      {"TNL_SPEAK_KEYS\t2\r\nTNL_TYPEAHEAD\tyes\r\n", 0, 0},
      {"TNL_SPEAK_KEYS\r\nTNL_TYPEAHEAD\t\r\n", 0, 0},
      {"; TNL_SPEAK_KEYS\t1\r\n", 0, 0},
  };
  // The second case has no TNL_TYPEAHEAD line and expects 0 after the first set it to 1, so a read
  // must also switch off what the file no longer names.
  for (const auto& c : cases) {
    ASSERT_EQ(read_from(c.lines), 0) << c.lines;
    EXPECT_EQ(g_speakKeys, c.speak_keys) << c.lines;
    EXPECT_EQ(g_typeAhead, c.type_ahead) << c.lines;
  }
}

// The word is compared without regard to case, after outer blanks and a ";" comment are dropped.
// An unknown word and an empty value both end at MESSAGE.
TEST_F(SettingsTest, SpeechPriority) {
  const struct {
    const char* lines;
    SpeechPriority priority;
  } cases[] = {
      {"G-\r\n", SpeechPriority::MESSAGE},  // the default
      {"TNL_SPEECH_PRIORITY\ttext\r\n", SpeechPriority::TEXT},
      {"TNL_SPEECH_PRIORITY\t Important ; over everyone\r\n", SpeechPriority::IMPORTANT},
      {"TNL_SPEECH_PRIORITY\tMESSAGE\r\n", SpeechPriority::MESSAGE},
      {"TNL_SPEECH_PRIORITY\tnotification\r\n", SpeechPriority::MESSAGE},
      {"TNL_SPEECH_PRIORITY\t\r\n", SpeechPriority::MESSAGE},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(read_from(c.lines), 0);
    EXPECT_EQ(g_speechVoice.priority, c.priority) << c.lines;
  }
}

// Blanks and TABs before a key are skipped however long the run is; a line cut to a short fixed
// length would lose the key here.
TEST_F(SettingsTest, LongRunOfBlanksBeforeAKey) {
  ASSERT_EQ(read_from(std::string(1000, ' ') + "\t INFO_COLOR\t1\r\n"), 0);
  EXPECT_EQ(g_infoColour, 1);
}

// Comments, unknown keys and empty lines are passed over, and a repeated key keeps its first
// value, so 3 stands and not 6.
TEST_F(SettingsTest, FirstMatchingLineWinsAndOtherKeysAreIgnored) {
  ASSERT_EQ(read_from("; settings of tanlog\r\n"
                      "OTHER_PROGRAM\tx\r\n"
                      "\r\n"
                      "LINE_COLOR\t3\r\n"
                      "LINE_COLOR\t6\r\n"),
            0);
  EXPECT_EQ(g_lineColour, 3);
  EXPECT_EQ(g_infoColour, 7);
}

// The value is over 5000 bytes long, but its first two decide: 2 + 40 = 42.
TEST_F(SettingsTest, OverlongColourValueIsCutSafely) {
  ASSERT_EQ(read_from("INFO_COLOR\t2+" + std::string(5000, '9') + "\r\n"), 0);
  EXPECT_EQ(g_infoColour, 42);
}

// A level is one hexadecimal digit in either case, so "A" is 10 and "f" is 15. The first index of
// g_palette is the entry, the second is red, green or blue.
TEST_F(SettingsTest, GraphicsOffByPresenceAndPaletteOnlyWithGraphics) {
  const std::string palette =
      "BACK_COLOR_R\tA\r\nBACK_COLOR_G\tf\r\nBACK_COLOR_B\tz\r\n"
      "LOGO_COLOR_R\t3\r\nFILE_WIN_COL_B\t0\r\n";
  ASSERT_EQ(read_from(palette), 0);
  EXPECT_EQ(g_graphics, 1);
  EXPECT_EQ(g_palette[0][0], 10);
  EXPECT_EQ(g_palette[0][1], 15);
  EXPECT_EQ(g_palette[0][2], 6);  // "z" is no level: the default stays
  EXPECT_EQ(g_palette[3][0], 3);
  EXPECT_EQ(g_palette[4][2], 0);
  EXPECT_EQ(g_palette[2][1], 10);

  // Starts again from the built-in palette, so that the 6 and 0 expected below cannot be mixed up
  // with the 10 and 3 just read.
  reset_globals();
  ASSERT_EQ(read_from("G-\r\n" + palette), 0);
  EXPECT_EQ(g_graphics, 0);
  EXPECT_EQ(g_palette[0][0], 6);
  EXPECT_EQ(g_palette[3][0], 0);
}

// A command ends at ";" but keeps the blank before it, unlike the speech voice, which is trimmed.
// The number in the key fixes the slot: without TNL_RES2 the second stays empty and TNL_RES3 does
// not move up.
TEST_F(SettingsTest, ReplyCommandsAreTextValues) {
  std::string long_command = "/opt/reply/bin/kelpa --pad /home/user/pads/forum.pad";
  ASSERT_EQ(read_from("TNL_RES1\tkelpa ;the reply pad\r\n"
                      "TNL_RES3\t" +
                      long_command + "\r\n"),
            0);
  EXPECT_EQ(g_replyCommand[0], "kelpa ");
  EXPECT_EQ(g_replyCommand[1], "");
  EXPECT_EQ(g_replyCommand[2], long_command);  // run as written, not cut
}

// The file name is appended directly, with no separator added, so "/hist" becomes
// "/histtnl_hist.dat" and a directory has to be given with its final slash. TNL_HIST replaces
// VQ_HIST.
TEST_F(SettingsTest, HistoryPath) {
  struct Case {
    const char* def;
    const char* tnl_hist;  // nullptr: not set
    const char* expected;
  } cases[] = {
      {"VQ_HIST\t/hist\r\n", nullptr, "/histtnl_hist.dat"},
      {"VQ_HIST\t/var/hist/\r\n", nullptr, "/var/hist/tnl_hist.dat"},
      {"VQ_HIST\t/var/hist/\r\n", "/env/", "/env/tnl_hist.dat"},
      {"INFO_COLOR\t1\r\n", "/env/", "/env/tnl_hist.dat"},
      {"INFO_COLOR\t1\r\n", nullptr, ""},
      {"VQ_HIST\t/var/hist/\r\n", "", ""},
  };
  for (const Case& c : cases) {
    reset_globals();
    // Unset and empty must be kept apart: unset leaves VQ_HIST in force, while an empty TNL_HIST
    // overrides it and switches the history off.
    if (c.tnl_hist)
      setenv("TNL_HIST", c.tnl_hist, 1);
    else
      unsetenv("TNL_HIST");
    ASSERT_EQ(read_from(c.def), 0);
    EXPECT_EQ(g_historyPath, c.expected) << c.def;
  }
}

TEST_F(SettingsTest, NoDefinitionFileKeepsDefaultsAndNoHistory) {
  // Set on purpose: without a definition file even TNL_HIST gives no history path.
  setenv("TNL_HIST", "/env/", 1);
  EXPECT_EQ(read_settings(), -1);
  EXPECT_EQ(g_historyPath, "");
  // The built-in values, as the documentation of VQ.DEF gives them.
  EXPECT_EQ(g_graphics, 1);
  EXPECT_EQ(g_infoColour, 7);
  EXPECT_EQ(g_infoDataColour, 5);
  EXPECT_EQ(g_lineColour, 4);
  EXPECT_EQ(g_funcColour, 45);
  EXPECT_EQ(g_titleColour, 45);
  EXPECT_EQ(g_vdmStop, 0);
  EXPECT_EQ(g_clipBase, "tanlog");
  for (const std::string& c : g_replyCommand) EXPECT_EQ(c, "");
  const int palette[PALETTE_ENTRIES][3] = {
      {6, 6, 6}, {2, 2, 2}, {10, 10, 10}, {0, 14, 14}, {6, 6, 6}};
  for (int i = 0; i < PALETTE_ENTRIES; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(g_palette[i][j], palette[i][j]) << i << "," << j;
  // An empty definition file counts as none.
  EXPECT_EQ(read_from(""), -1);
}

// VQ_CLIP takes precedence over TMP. A value ending in a slash gets "tanlog" appended, and an
// extension is dropped, so "/clip/memo.txt" gives "/clip/memo"; the leading dot of ".clip" does
// not count as one. An empty VQ_CLIP still overrides TMP, leaving plain "tanlog".
TEST_F(SettingsTest, ClipStem) {
  struct Case {
    const char* tmp;
    const char* vq_clip;
    const char* expected;
  } cases[] = {
      {nullptr, nullptr, "tanlog"},        {"/tmp/", nullptr, "/tmp/tanlog"},
      {"/tmp/", "/clip/", "/clip/tanlog"}, {nullptr, "/clip/memo.txt", "/clip/memo"},
      {nullptr, "memo", "memo"},           {nullptr, "/home/u/.clip", "/home/u/.clip"},
      {"/var/tmp/", "", "tanlog"},
  };
  for (const Case& c : cases) {
    reset_globals();
    if (c.tmp)
      setenv("TMP", c.tmp, 1);
    else
      unsetenv("TMP");
    if (c.vq_clip)
      setenv("VQ_CLIP", c.vq_clip, 1);
    else
      unsetenv("VQ_CLIP");
    // The result is ignored: there is no definition file here, and both variables are taken from
    // the environment regardless.
    read_settings();
    EXPECT_EQ(g_clipBase, c.expected) << (c.vq_clip ? c.vq_clip : "(no VQ_CLIP)");
    EXPECT_EQ(g_tempDir, c.tmp ? c.tmp : "");
  }
}

TEST_F(SettingsTest, DefinitionFileLookupOrder) {
  ScratchDir a, b, config;
  // The empty entry between the two colons adds no candidate, and the slash after the last
  // directory is not doubled.
  setenv("PATH", (a.path() + "::" + b.path() + "/").c_str(), 1);
  setenv("VQDEF", "/nowhere/VQ.DEF", 1);
  // The list holds candidates without checking that they exist, so the VQDEF path appears although
  // nothing is there.
  std::vector<std::string> c = definition_file_candidates();
  std::string program = get_program_dir();
  std::vector<std::string> expected = {"/nowhere/VQ.DEF",
                                       program + "/VQ.DEF",
                                       program + "/vq.def",
                                       "VQ.DEF",
                                       "vq.def",
                                       a.path() + "/VQ.DEF",
                                       a.path() + "/vq.def",
                                       b.path() + "/VQ.DEF",
                                       b.path() + "/vq.def",
                                       home_.path() + "/.config/tanlog/VQ.DEF",
                                       home_.path() + "/.config/tanlog/vq.def"};
  EXPECT_EQ(c, expected);
  setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  c = definition_file_candidates();
  EXPECT_EQ(c.back(), config.path() + "/tanlog/vq.def");
}

// Each step adds a file in an earlier place and leaves the others lying, so the colour read, 1 to
// 4, tells which file was taken.
TEST_F(SettingsTest, MissingVqdefFallsThroughToTheNextPlace) {
  ScratchDir on_path, config;
  setenv("VQDEF", on_path.file("missing.def").c_str(), 1);
  setenv("PATH", on_path.path().c_str(), 1);
  write_bytes(on_path.file("vq.def"), "INFO_COLOR\t1\r\n");
  ASSERT_EQ(read_settings(), 0);
  EXPECT_EQ(g_infoColour, 1);

  // The current directory comes before PATH; VQ.DEF before vq.def.
  write_bytes(cwd_.file("vq.def"), "INFO_COLOR\t2\r\n");
  ASSERT_EQ(read_settings(), 0);
  EXPECT_EQ(g_infoColour, 2);
  write_bytes(cwd_.file("VQ.DEF"), "INFO_COLOR\t3\r\n");
  ASSERT_EQ(read_settings(), 0);
  EXPECT_EQ(g_infoColour, 3);

  // VQDEF naming a file that exists wins over all of them.
  setenv("VQDEF", on_path.file("mine.def").c_str(), 1);
  write_bytes(on_path.file("mine.def"), "INFO_COLOR\t4\r\n");
  ASSERT_EQ(read_settings(), 0);
  EXPECT_EQ(g_infoColour, 4);
}

TEST_F(SettingsTest, ConfigurationDirectoryComesLast) {
  // The variable replaces the .config directory itself, so the file belongs in tanlog directly
  // below it. The earlier places hold no definition file, which lets the search get this far.
  setenv("XDG_CONFIG_HOME", home_.path().c_str(), 1);
  ASSERT_EQ(mkdir(home_.file("tanlog").c_str(), 0700), 0);
  write_bytes(home_.file("tanlog/VQ.DEF"), "LINE_COLOR\t1\r\n");
  ASSERT_EQ(read_settings(), 0);
  EXPECT_EQ(g_lineColour, 1);
}

TEST_F(SettingsTest, OnlyTheFirst51200BytesAreSeen) {
  std::string filler;
  while (filler.size() < 51200 - 20) filler += "; filler line ......\r\n";
  // Leaves 51180 bytes: 2326 lines of 22 bytes and 8 bytes of another, which is why a line end is
  // added before the first key. LINE_COLOR then ends at byte 51196, and only 4 bytes of the
  // INFO_COLOR line fit below 51200.
  filler.resize(51200 - 20);
  // The first key ends before the limit, the second lies beyond it.
  ASSERT_EQ(read_from(filler + "\r\nLINE_COLOR\t1\r\n" + "INFO_COLOR\t2\r\n"), 0);
  EXPECT_EQ(g_lineColour, 1);
  EXPECT_EQ(g_infoColour, 7);
}

TEST_F(SettingsTest, BinaryDefinitionFileIsHarmless) {
  std::string junk;
  // 37 is odd, so every 256 steps run through all byte values, including zero bytes and line ends.
  // The file is not empty, so it counts as read although no key is taken from it.
  for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 37) & 0xFF);
  EXPECT_EQ(read_from(junk), 0);
  EXPECT_EQ(g_titleColour, 45);
}

TEST_F(SettingsTest, EnvironmentLookup) {
  // KZX begins with the name looked for, but the next byte is neither "=" nor a blank or TAB, so
  // it must not match.
  putenv_kept("KZX=/wrong/");
  std::string v = "unchanged";
  EXPECT_EQ(get_env_value("KZ", v), 0);
  EXPECT_EQ(v, "unchanged");
  putenv_kept("KZ = /logs/");
  EXPECT_EQ(get_env_value("KZ", v), 1);
  EXPECT_EQ(v, "/logs/");
  // To the C library this variable's name includes the blank. Left in place, the entry could still
  // be found first and hide the next one.
  unsetenv("KZ ");
  putenv_kept("KZ=\t/tab/");
  EXPECT_EQ(get_env_value("KZ", v), 1);
  EXPECT_EQ(v, "/tab/");
  putenv_kept("EMPTYVAR=");
  v = "x";
  // A variable that exists but is empty is a hit: 1 is returned and the destination is cleared,
  // whereas a missing one leaves it alone.
  EXPECT_EQ(get_env_value("EMPTYVAR", v), 1);
  EXPECT_EQ(v, "");
}

TEST_F(SettingsTest, LineModeFromTheScreen) {
  {
    HeadlessConsole console({}, 25);
    // Cleared first so that the 0 checked below does not depend on what ran before.
    g_linesForced = 0;
    load_settings();
    EXPECT_EQ(g_screenLines, 25);
    EXPECT_EQ(g_linesForced, 0);
    EXPECT_EQ(g_graphics, 1);
    EXPECT_FALSE(text_cursor_shown());
    EXPECT_FALSE(function_key_line_shown());
  }
  {
    // A screen showing fewer than 25 lines is switched to 25, and that is remembered.
    HeadlessConsole console({}, 25);
    // Sets just the 20-line bit and keeps the rest of the mode; the next line makes sure the
    // switch took effect before load_settings is judged by it.
    write_crt_mode(read_crt_mode() | CRT_MODE_20_LINES);
    ASSERT_EQ(get_text_lines(), 20);
    load_settings();
    EXPECT_EQ(g_screenLines, 25);
    EXPECT_EQ(g_linesForced, 1);
    EXPECT_EQ(get_text_lines(), 25);
    restore_line_mode();
    EXPECT_EQ(get_text_lines(), 20);
    g_linesForced = 0;
  }
  {
    // A taller terminal is used whole, without the graphic layer.
    HeadlessConsole console({}, 40);
    load_settings();
    EXPECT_EQ(g_screenLines, 40);
    EXPECT_EQ(g_graphics, 0);
  }
  // The last console left 40 in this global.
  g_screenLines = 25;
}

}  // namespace
