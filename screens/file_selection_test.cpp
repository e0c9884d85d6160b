#include "screens/file_selection.h"

#include <unistd.h>

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "console/headless_backend.h"
#include "console/keyboard.h"
#include "console/text_grid.h"
#include "logopen/log_open.h"
#include "logopen/log_state.h"
#include "screenkit/key_panel.h"
#include "settings/display_mode.h"
#include "settings/settings.h"
#include "speech/speech.h"
#include "tests/screen_fixture.h"
#include "tests/test_support.h"
#include "tests/tmux_pane.h"
#include "text/member_name.h"
#include "text/sjis.h"

namespace {

TEST(FormatDirEntry, Layouts) {
  struct Case {
    const char* name;
    std::string shown;  // Shift-JIS
  } cases[] = {
      {"abc.log", "abc     .log"},
      {"abcdefgh.kzd", "abcdefgh.kzd"},
      {"nifty", "nifty       "},
      {"a.b", "a       .b  "},
      {".profile", ".profile"},
      {"verylongname.log", "verylongname.log"},  // not 8.3: shown whole
      {"nif.2024.log", "nif.2024.log"},          // two dots: not 8.3, shown as it is (12 columns)
      {"abcdefghi", "abcdefghi"},
      {"ab.logs", "ab.logs"},
      {"日本語.log", SJ("日本語") + "  .log"},
      {"ああああああああ.log", SJ("ああああああああ.log")},
      // Control characters as visible stand-ins, laid out as they are shown.
      {"\x1b[2J.kzd", "^[[2J   .kzd"},
      {"a\nb.kzd", "a^Jb    .kzd"},
      {"\x1b]0;TITLE\x07.kzd", "^[]0;TITLE^G.kzd"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_dir_entry(c.name), c.shown) << c.name;
}

TEST(PatternMatches, DosMeaningWithoutCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.kzd", "a.kzd", true},      {"*.kzd", "A.KZD", true},    {"*.kzd", "a.kzd.bak", false},
      {"*.kzd", "kzd", false},       {"nif*.*", "nifty", true},   {"nif*.*", "NIF01.TXT", true},
      {"nif*.*", "anif.txt", false}, {"nif*.*", "nif.a.b", true}, {"*.log", "my.notes.log", true},
      {"*.*", "plain", true},        {"*.*", "a.b", true},        {"a?c", "abc", true},
      {"a?c", "ac", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pattern_matches(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(ListDirectory, SortedCappedAndOnlyFilesAndDirectories) {
  ScratchDir d;
  for (const char* n : {"c.log", "B.log", "a.log", ".hidden.log", "x.txt"})
    write_bytes(d.file(n), "x");
  ASSERT_EQ(mkdir(d.file("sub.log").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(d.file("pipe.log").c_str(), 0600), 0);
  ASSERT_EQ(symlink("a.log", d.file("link.log").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", d.file("dangling.log").c_str()), 0);

  std::vector<FileEntry> list;
  ASSERT_EQ(list_directory(list, d.path() + "/*.LOG", FILE_SELECT_ATTRIBUTES, 256), 5);
  std::vector<std::string> names;
  for (const FileEntry& e : list) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"B.log", "a.log", "c.log", "link.log", "sub.log"}));
  EXPECT_EQ(list[0].shown, "B       .log");

  EXPECT_EQ(list_directory(list, d.path() + "/*.log", 0, 2), 2);
  EXPECT_EQ(list[1].name, "a.log");
  EXPECT_EQ(list_directory(list, d.path() + "/*.log", FILE_ATTR_HIDDEN, 256), 5);
  EXPECT_EQ(list[0].name, ".hidden.log");
  EXPECT_EQ(list_directory(list, d.path() + "/missing/*.log", FILE_SELECT_ATTRIBUTES, 256), 0);
}

// A gzip log is listed by the patterns of the log it holds, under its own name.
TEST(ListDirectory, GzipLogsByTheNameWithoutGz) {
  ScratchDir d;
  for (const char* n : {"a.kzd.GZ", "b.kzd", "c.gz", "d.kzd.gz.txt"}) write_bytes(d.file(n), "x");
  std::vector<FileEntry> list;
  ASSERT_EQ(list_directory(list, d.path() + "/*.kzd", FILE_SELECT_ATTRIBUTES, 256), 2);
  EXPECT_EQ(list[0].name, "a.kzd.GZ");
  EXPECT_EQ(list[1].name, "b.kzd");
}

// The selection window on a headless screen of 25 lines.
class FileSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_log_state();
    reset_display_mode();
    reset_settings();
    reset_panel();
    group_ = LOG_KZ;
    dir_ = d_.path() + "/";
  }
  void TearDown() override {
    reset_log_state();
    reset_settings();
    reset_panel();
  }
  void make_files(const char* format, int count) {
    char name[64];
    for (int i = 0; i < count; ++i) {
      std::snprintf(name, sizeof name, format, i);
      write_bytes(d_.file(name), "x");
    }
  }
  // Runs select_file with the keys; the console stays for inspection.
  int run(const std::vector<KeyCode>& keys) {
    console_ = std::make_unique<HeadlessConsole>(keys, 25);
    name_.clear();
    return select_file(name_, dir_, &group_);
  }
  std::string header() const { return console_->row_text(3); }
  // Cells of the list area whose reverse bit is set, as (column, row) pairs.
  std::vector<std::pair<int, int>> reversed() const {
    std::vector<std::pair<int, int>> out;
    for (int row = 5; row <= 23; ++row)
      for (int col = 1; col <= 80; ++col)
        if (text_cell(col, row)->attr & ATTR_REVERSE) out.push_back({col, row});
    return out;
  }

  ScratchDir d_;
  std::string dir_;
  std::string name_;
  int group_ = LOG_KZ;  // the pattern group select_file starts with and ends in
  std::unique_ptr<HeadlessConsole> console_;
};

TEST_F(FileSelectionTest, NiftyOnlyDirectoryWalksItsPatternsAndWraps) {
  for (const char* n : {"fgal01.txt", "nif02.txt", "forum.log"}) write_bytes(d_.file(n), "x");
  // Opens on fgal*.*; TAB to nif*.*, TAB to *.log, TAB round to fgal*.* again.
  EXPECT_EQ(run({KEY_ESC}), -1);
  EXPECT_NE(header().find("FileName:" + dir_ + "fgal*.*"), std::string::npos) << header();
  EXPECT_EQ(group_, 2);

  group_ = 1;
  EXPECT_EQ(run({KEY_TAB, KEY_ESC}), -1);
  EXPECT_NE(header().find(dir_ + "nif*.*"), std::string::npos) << header();
  group_ = 1;
  EXPECT_EQ(run({KEY_TAB, KEY_TAB, KEY_ESC}), -1);
  EXPECT_NE(header().find(dir_ + "*.log"), std::string::npos) << header();
  group_ = 1;
  EXPECT_EQ(run({KEY_TAB, KEY_TAB, KEY_TAB, KEY_RETURN}), 0);
  EXPECT_EQ(name_, dir_ + "fgal01.txt");
  EXPECT_EQ(group_, 2);
}

TEST_F(FileSelectionTest, TabGoesThroughEveryKindAndTheKindIsKept) {
  for (const char* n : {"a.kzd", "nif1.txt", "abc1.txt", "awa1.txt", "s.ksi"})
    write_bytes(d_.file(n), "x");
  const char* expected[] = {"a.kzd", "nif1.txt", "abc1.txt", "awa1.txt", "s.ksi", "a.kzd"};
  for (int tabs = 0; tabs < 6; ++tabs) {
    group_ = 1;
    std::vector<KeyCode> keys(static_cast<size_t>(tabs), KEY_TAB);
    keys.push_back(KEY_RETURN);
    EXPECT_EQ(run(keys), 0);
    EXPECT_EQ(name_, dir_ + expected[tabs]);
    EXPECT_EQ(group_, tabs % 5 + 1);
  }
  // The next call starts in the group reached.
  group_ = 4;
  EXPECT_EQ(run({KEY_RETURN}), 0);
  EXPECT_EQ(name_, dir_ + "awa1.txt");
}

TEST_F(FileSelectionTest, NothingMatchesAnywhere) {
  write_bytes(d_.file("memo.txt"), "x");
  EXPECT_EQ(run({KEY_RETURN}), -1);
  EXPECT_EQ(console_->keys_left(), 1u);  // no key was read
  dir_ = d_.path() + "/missing/";
  EXPECT_EQ(run({}), -1);
}

TEST_F(FileSelectionTest, HundredNinetyFilesMakeTwoPages) {
  make_files("f%03d.kzd", 190);
  EXPECT_EQ(run({KEY_ROLL_UP, KEY_ROLL_UP, KEY_ESC}), -1);
  EXPECT_EQ(console_->bells(), 1);  // ROLL UP on the last page
  EXPECT_NE(header().find("Page:  2/  2"), std::string::npos) << header();
  EXPECT_EQ(console_->row_text(5).substr(2, 12), "f095    .kzd");

  EXPECT_EQ(run({KEY_ROLL_UP, KEY_ROLL_DOWN, KEY_ROLL_DOWN, KEY_ESC}), -1);
  EXPECT_EQ(console_->bells(), 1);  // ROLL DOWN on the first page
  EXPECT_NE(header().find("Page:  1/  2"), std::string::npos) << header();
  EXPECT_EQ(console_->row_text(5).substr(2, 12), "f000    .kzd");
  EXPECT_EQ(console_->row_text(23).substr(66, 12), "f094    .kzd");

  EXPECT_EQ(run({KEY_ROLL_UP, KEY_DOWN, KEY_RETURN}), 96);
  EXPECT_EQ(name_, dir_ + "f096.kzd");
}

TEST_F(FileSelectionTest, TwoHundredFilesThirdPage) {
  make_files("f%03d.kzd", 200);
  EXPECT_EQ(run({KEY_ROLL_UP, KEY_ROLL_UP, KEY_ESC}), -1);
  EXPECT_NE(header().find("Page:  3/  3"), std::string::npos) << header();
  // Page 3: entries 190-199 down the first column, nothing else.
  EXPECT_EQ(console_->row_text(5), "  f190    .kzd");
  EXPECT_EQ(console_->row_text(14), "  f199    .kzd");
  EXPECT_EQ(console_->row_text(15), "");
  EXPECT_EQ(run({KEY_ROLL_UP, KEY_ROLL_UP, KEY_UP, KEY_RETURN}), 199);
}

TEST_F(FileSelectionTest, CursorMovesAndWraps) {
  make_files("f%03d.kzd", 190);  // page 1 full: last = 94, five columns of 19
  struct Case {
    std::vector<KeyCode> keys;
    int chosen;
  } cases[] = {
      {{KEY_UP}, 94},           // first entry: up to the last of the page
      {{KEY_UP, KEY_DOWN}, 0},  // last entry: down to the first
      {{KEY_DOWN, KEY_DOWN}, 2},
      {{KEY_RIGHT, KEY_RIGHT}, 38},
      {{KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT}, 1},  // past the last column
      {{KEY_DOWN, KEY_LEFT}, 76},    // row 1, first column: the row above, in the last column
      {{KEY_LEFT}, 94},              // entry 0: the last entry
      {{KEY_UP, KEY_RIGHT}, 0},      // the last row of the last column: wraps to 0
      {{KEY_ROLL_UP, KEY_UP}, 189},  // on page 2 the page's own last entry
  };
  for (const Case& c : cases) {
    std::vector<KeyCode> keys = c.keys;
    keys.push_back(KEY_RETURN);
    EXPECT_EQ(run(keys), c.chosen) << "case with " << c.keys.size() << " keys";
  }
}

TEST_F(FileSelectionTest, LeftWithAShortLastColumn) {
  make_files("f%02d.kzd", 30);  // columns of 19 and 11 entries: last = 29
  EXPECT_EQ(run({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_LEFT, KEY_RETURN}), 23);
  // Row 15: the second column has no row 14, so the row above in the first column.
  std::vector<KeyCode> keys(15, KEY_DOWN);
  keys.push_back(KEY_LEFT);
  keys.push_back(KEY_RETURN);
  EXPECT_EQ(run(keys), 14);
  // Right from row 15 of the first column: past the last entry, the next row.
  keys.assign(15, KEY_DOWN);
  keys.push_back(KEY_RIGHT);
  keys.push_back(KEY_RETURN);
  EXPECT_EQ(run(keys), 16);
}

TEST_F(FileSelectionTest, ExactlyOneEntryIsHighlighted) {
  make_files("f%03d.kzd", 40);
  run({KEY_RIGHT, KEY_DOWN, KEY_HELP, KEY_SPACE, KEY_F1, KEY_ESC});
  std::vector<std::pair<int, int>> r = reversed();
  ASSERT_EQ(r.size(), 12u);
  EXPECT_EQ(r.front(), std::make_pair(19, 6));  // entry 20: second column, second row
  EXPECT_EQ(console_->bells(), 1);              // f1 has no meaning here
}

// Every file is offered, however many: 300 take four pages of 95.
TEST_F(FileSelectionTest, MoreThan256FilesAreAllOffered) {
  make_files("f%03d.kzd", 300);
  EXPECT_EQ(run({KEY_ROLL_UP, KEY_ROLL_UP, KEY_ROLL_UP, KEY_UP, KEY_RETURN}), 299);
  EXPECT_EQ(name_, dir_ + "f299.kzd");
  EXPECT_NE(header().find("Page:  4/  4"), std::string::npos) << header();
}

// Names are shown whole: a list takes the first layout, of five, three, two columns or
// one, in which every name fits its column; in one column an entry takes as many rows as
// the longest name needs. RIGHT goes to the next column (in one column, the next entry).
TEST_F(FileSelectionTest, LongNamesAreShownWholeInFewerColumns) {
  const struct Case {
    const char* what;
    std::string tail;  // after the two-digit number that begins each name
    int count;
    int second_column;  // where entry `per_column` starts; 0: one column
    int per_column;
    int lines;  // rows each entry takes
  } cases[] = {
      {"15 columns, four columns used", "-fifteenc.kzd", 76, 19, 19, 1},
      {"15 columns reaching the fifth", "-fifteenc.kzd", 80, 29, 19, 1},
      {"25 columns", std::string(19, 'a') + ".kzd", 40, 29, 19, 1},
      {"26 columns", std::string(20, 'a') + ".kzd", 40, 42, 19, 1},
      {"38 columns", std::string(32, 'b') + ".kzd", 40, 42, 19, 1},
      {"39 columns", std::string(33, 'b') + ".kzd", 40, 0, 19, 1},
      {"77 columns", std::string(71, 'c') + ".kzd", 3, 0, 19, 1},
      {"78 columns", std::string(72, 'c') + ".kzd", 3, 0, 9, 2},
      {"250 columns", std::string(244, 'c') + ".kzd", 3, 0, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir_ = dir.path() + "/";
    auto name = [&c](int i) { return (i < 10 ? "0" : "") + std::to_string(i) + c.tail; };
    for (int i = 0; i < c.count; ++i) write_bytes(dir_ + name(i), "x");
    const int next = c.second_column > 0 ? c.per_column : 1;
    EXPECT_EQ(run({KEY_RIGHT, KEY_RETURN}), next);
    EXPECT_EQ(name_, dir_ + name(next));
    EXPECT_EQ(run({KEY_ESC}), -1);
    std::string shown;
    for (int row = 5; row < 5 + c.lines; ++row)
      shown += console_->row_text(row).substr(2, FILE_ROW_WIDTH);
    EXPECT_EQ(shown.substr(0, name(0).size()), name(0));
    if (c.second_column == 0) {
      EXPECT_EQ(shown.size(), name(0).size());
    }
    EXPECT_EQ(reversed().size(), name(0).size());
    if (c.second_column > 0) {
      EXPECT_EQ(
          console_->row_text(5).substr(static_cast<size_t>(c.second_column - 1), c.tail.size() + 2),
          name(c.per_column));
    } else {
      EXPECT_EQ(console_->row_text(5 + c.lines).substr(2, 2), "01");
    }
    for (int row = 5; row <= 23; ++row) EXPECT_EQ(text_cell(80, row)->code, 0x20) << row;
  }
}

// The members of an archive, named with their folders, on the same rows; a second member
// of a name is shown with its occurrence.
TEST_F(FileSelectionTest, ArchiveMembersAreShownWholeAndChosenByIndex) {
  std::vector<ArchiveMember> members;
  for (int i = 1; i <= 30; ++i)
    members.push_back({"forum/room01/nif" + std::to_string(i) + ".log", 1});
  members.push_back({"forum/room01/nif1.log", 2});
  members.push_back({"esc\x1b[2J\xfe.log", 1});
  console_ =
      std::make_unique<HeadlessConsole>(std::vector<KeyCode>{KEY_RIGHT, KEY_DOWN, KEY_RETURN}, 25);
  EXPECT_EQ(select_archive_member(members, "logs.lzh"), 20);
  EXPECT_EQ(console_->row_text(5).substr(2, 21), "forum/room01/nif1.log");
  EXPECT_EQ(console_->row_text(6).substr(2, 21), "forum/room01/nif2.log");
  EXPECT_EQ(console_->row_text(5).substr(28, 22), "forum/room01/nif20.log");
  EXPECT_EQ(console_->row_text(16).substr(28, 23), "forum/room01/nif1.log#2");
  EXPECT_EQ(console_->row_text(17).substr(28), "esc^[[2J?.log");
}

TEST_F(FileSelectionTest, ADirectoryIsListedButCannotBeOpened) {
  ASSERT_EQ(mkdir(d_.file("old.kzd").c_str(), 0700), 0);
  EXPECT_EQ(run({KEY_RETURN}), 0);
  EXPECT_EQ(name_, dir_ + "old.kzd");
  TextStream s;
  EXPECT_EQ(open_log(name_, LogOpenRequest{}, s), LogOpen::CANNOT_OPEN);
}

TEST_F(FileSelectionTest, F2SwitchesSpeechAndTheCurrentDirectoryIsTheDefault) {
  write_bytes(d_.file("a.kzd"), "x");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(d_.path().c_str()), 0);
  dir_ = "";
  int chosen = run({KEY_F2, KEY_RETURN});
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(chosen, 0);
  EXPECT_EQ(name_, "a.kzd");
  EXPECT_EQ(g_vdmStop, 1);
  EXPECT_TRUE(panel_pressed(PANEL_SPEECH));
  EXPECT_NE(console_->row_text(25).find("VDM Of"), std::string::npos);
}

}  // namespace

namespace {

// The real tanlog on a real terminal, 80 x 25.
TEST(FileSelectionTerminal, PickBackWithFAndHistoryRestoresTheTitle) {
  if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir d;
  write_bytes(d.file("sample.kzd"), read_bytes(sample("sample.kzd")));
  write_bytes(d.file("nif01.txt"), read_bytes(sample("nifty_new.log")));
  write_bytes(d.file("VQ.DEF"), "VQ_HIST\t" + d.path() + "/\r\n");
  const std::string run = "cd " + d.path() + " && env -u KZ -u TNL_HIST HOME=" + d.path() +
                          " VQDEF=" + d.file("VQ.DEF") + " TANLOG_SPEECH=none TERM=xterm " +
                          TANLOG_BIN + "; echo EXIT=$?; sleep 60";
  const std::string history = d.file("tnl_hist.dat");
  {
    TmuxPane t(run);
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.wait_for_text("*.kzd")) << t.screen();  // the KZ pattern first
    EXPECT_NE(t.screen().find("sample  .kzd"), std::string::npos) << t.screen();
    t.key("Enter");
    ASSERT_TRUE(t.wait_for_text("新しいエディタの使い心地")) << t.screen();
    // One key at a time: the screens drop keys typed ahead.
    for (const char* key : {"Down", "Down", "f"}) t.type(key);
    ASSERT_TRUE(t.wait_for_text("*.kzd")) << t.screen();  // back to the file selection
    t.key("Tab");
    ASSERT_TRUE(t.wait_for_text("nif*.*")) << t.screen();  // the NIFTY patterns that match
    ASSERT_TRUE(t.wait_for_text("nif01   .txt")) << t.screen();
    t.key("Enter");
    ASSERT_TRUE(t.wait_for_text("PXA01234")) << t.screen();
    t.key("q");
    ASSERT_TRUE(t.wait_for_text("EXIT=0")) << t.screen();
  }
  EXPECT_EQ(read_bytes(history), "nif01.txt\t0\r\nsample.kzd\t2\r\n");
  {
    // Reopened at title 2: leaving at once records it again.
    TmuxPane t(run);
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.wait_for_text("*.kzd")) << t.screen();
    t.key("Enter");
    ASSERT_TRUE(t.wait_for_text("朝の通信は速い")) << t.screen();
    t.key("q");
    ASSERT_TRUE(t.wait_for_text("EXIT=0")) << t.screen();
  }
  EXPECT_EQ(read_bytes(history), "sample.kzd\t2\r\nnif01.txt\t0\r\n");
  {
    // ESC in the window: the error line with nothing after the colon.
    TmuxPane t(run);
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.wait_for_text("*.kzd")) << t.screen();
    t.key("Escape");
    ASSERT_TRUE(t.wait_for_text("EXIT=1")) << t.screen();
    EXPECT_NE(t.screen().find("ファイル名指定なし:\n"), std::string::npos) << t.screen();
  }
}

// With TNL_SPEAK_LIST the entry under the highlight is spoken, by its whole name, when the
// window opens and on every move.
TEST_F(FileSelectionTest, EntriesSpokenOnEveryMoveWithSpeakList) {
  for (const char* n : {"a.kzd", "a-very-long-name.kzd", "c.kzd"}) write_bytes(d_.file(n), "x");
  ScopedEnv speech_choice("TANLOG_SPEECH", ("log:" + d_.file("speech.log")).c_str());
  speech_reset();
  g_speakList = 1;
  EXPECT_EQ(run({KEY_DOWN, KEY_DOWN, KEY_UP, KEY_RETURN}), 1);
  EXPECT_EQ(spoken_texts(d_.file("speech.log")),
            (std::vector<std::string>{"a-very-long-name.kzd", "a.kzd", "c.kzd", "a.kzd"}));
  speech_reset();
}

// TAB names the list it brings (the kind, the pattern and the count), and I says where the
// bar is among the entries and what is listed.
TEST_F(FileSelectionTest, TheListTabBringsAndTheBarsPlaceAreHeard) {
  for (const char* n : {"a.kzd", "b.kzd", "nif1.txt"}) write_bytes(d_.file(n), "x");
  ScopedEnv speech_choice("TANLOG_SPEECH", ("log:" + d_.file("speech.log")).c_str());
  speech_reset();
  EXPECT_EQ(run({KEY_DOWN, 0x1769, KEY_TAB, 0x1769, KEY_ESC}), -1);  // I
  EXPECT_EQ(spoken_texts(d_.file("speech.log")),
            (std::vector<std::string>{"2件中2件目 KZ形式 *.kzd", "NIFTY会議室ログ nif*.* 1件",
                                      "1件中1件目 NIFTY会議室ログ nif*.*"}));
  speech_reset();
}

// Names with escape sequences and a newline, in a directory whose name has one too: the
// header, the entries and what is spoken show stand-ins, never a control byte; the name
// chosen is the one in the directory.
TEST_F(FileSelectionTest, NamesWithControlCharactersAreShownAndSpokenSafely) {
  const std::string sub = d_.file("d\x1b[31m");
  ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
  dir_ = sub + "/";
  for (const char* n : {"\x1b]0;T\x07.kzd", "n\nl.kzd"}) write_bytes(dir_ + n, "x");
  ScopedEnv speech_choice("TANLOG_SPEECH", ("log:" + d_.file("speech.log")).c_str());
  speech_reset();
  g_speakList = 1;
  EXPECT_EQ(run({KEY_DOWN, KEY_RETURN}), 1);
  EXPECT_EQ(name_, dir_ + "n\nl.kzd");
  EXPECT_EQ(header().substr(0, 11 + d_.path().size()), "  FileName:" + d_.path());
  EXPECT_EQ(header().substr(11 + d_.path().size(), 14), "/d^[[31m/*.kzd");
  EXPECT_EQ(console_->row_text(5), "  ^[]0;T^G.kzd");
  EXPECT_EQ(console_->row_text(6), "  n^Jl    .kzd");
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      const uint16_t code = text_cell(col, row)->code;
      EXPECT_TRUE(code >= 0x20 && code != 0x7F) << col << "," << row << ": " << code;
    }
  EXPECT_EQ(spoken_texts(d_.file("speech.log")),
            (std::vector<std::string>{"^[]0;T^G.kzd", "n^Jl.kzd"}));
  speech_reset();
}

}  // namespace
