#include "shell/viewer.h"

#include <gtest/gtest.h>

#include "shell/exit_error.h"
#include "shell/history.h"
#include "tests/screen_fixture.h"
#include "text/break_guard.h"

namespace {

std::string awatalk_log(int count) {
  std::string bytes;
  for (int n = 0; n < count; ++n)
    bytes += "Subject: title " + std::to_string(n) + "\r\nline a\r\nline b\r\n";
  return bytes;
}

// The title scan takes every key waiting when it ends: keys meant for the list come after
// an empty look.
std::vector<KeyCode> after_scan(std::vector<KeyCode> keys) {
  keys.insert(keys.begin(), HEADLESS_NO_KEY);
  return keys;
}

// The first screen that shows the title list (a title on row 5).
std::string first_list_screen(const SnapshotConsole& snap) {
  for (const std::string& s : snap.snapshots())
    if (snapshot_row(s, 5).find("Subject: title") != std::string::npos) return s;
  return "";
}

TEST(Viewer, ErrorsOfTheOuterLoop) {
  ScreenFixture f;
  const std::string dir = f.dir().path();
  write_bytes(dir + "/memo.txt", awatalk_log(2));
  write_bytes(dir + "/empty.log", "");
  write_bytes(dir + "/awa.txt", "no title here\r\n");

  struct Case {
    std::vector<std::string> args;
    int error;
    std::string detail;
  };
  const Case cases[] = {
      {{dir + "/missing.log"}, EXIT_ERROR_NO_FILE, dir + "/missing.log"},
      {{dir + "/memo.txt"}, EXIT_ERROR_UNKNOWN_KIND, dir + "/memo.txt"},
      {{dir + "/empty.log"}, EXIT_ERROR_NO_TITLES, dir + "/empty.log"},
      {{dir + "/awa.txt"}, EXIT_ERROR_NO_TITLES, dir + "/awa.txt"},
      {{"/g", "/@"}, EXIT_ERROR_NO_FILE_NAME, ""},
      {{dir + "/"}, EXIT_ERROR_NO_FILE_NAME, ""},
      {{dir}, EXIT_ERROR_NO_FILE_NAME, ""},  // a directory without its "/"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const ViewerResult r = run_viewer_session(c.args);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.detail, c.detail);
  }
}

TEST(Viewer, KindOptionsInAnyOrderLastOneCounts) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"/AWA", "memo.txt"}, {"memo.txt", "-awa"}, {"/nif", "memo.txt", "/awa"}}) {
    ScreenFixture f({KEY_ESC});
    write_bytes(f.dir().file("memo.txt"), awatalk_log(3));
    std::vector<std::string> full;
    for (const std::string& a : args) full.push_back(a == "memo.txt" ? f.dir().file(a) : a);
    const ViewerResult r = run_viewer_session(full);
    EXPECT_EQ(r.error, 0) << args.front();
    EXPECT_EQ(g_kind, LOG_AWATALK);
  }
}

TEST(Viewer, RunOpensListsReadsAndGivesTheScreenBack) {
  ScreenFixture f(after_scan({KEY_DOWN, KEY_RETURN, KEY_ESC, 0x1071}));
  SnapshotConsole snap(f.console());
  const std::string log = f.dir().file("awa-talk.txt");
  write_bytes(log, awatalk_log(3));
  const ViewerResult r = run_viewer_session({log});
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(g_kind, LOG_AWATALK);  // from the name: "awa" in front

  // The list as it waited for its first key, the message as it opened.
  const std::string list = first_list_screen(snap);
  EXPECT_EQ(snapshot_row(list, 3), "│ FileName:" + log + std::string(68 - log.size(), ' ') + "│");
  EXPECT_EQ(snapshot_row(list, 5).substr(0, 21), "│* Subject: title 0");
  EXPECT_EQ(snapshot_row(list, 7).substr(0, 21), "│* Subject: title 2");
  bool saw_message = false;
  for (const std::string& s : snap.snapshots())
    if (snapshot_row(s, 3).find("Subject: title 1") != std::string::npos &&
        snapshot_row(s, 5) == "line a")
      saw_message = true;
  EXPECT_TRUE(saw_message);

  // Given back: every row blank, cursor shown at (1, 1), the function-key line on again.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(f.row(row), "") << row;
  EXPECT_TRUE(text_cursor_shown());
  EXPECT_EQ(text_cursor_cell(), 0);
  EXPECT_TRUE(function_key_line_shown());
  EXPECT_FALSE(break_guard_installed());
}

TEST(Viewer, HistoryBringsTheLogBackAtItsTitle) {
  ScreenFixture f(after_scan({KEY_DOWN, KEY_DOWN, KEY_ESC}));
  const std::string def = f.dir().file("VQ.DEF");
  write_bytes(def, "; test settings\r\n");
  ScopedEnv vqdef("VQDEF", def.c_str());
  ScopedEnv hist("TNL_HIST", (f.dir().path() + "/").c_str());
  const std::string log = f.dir().file("awalog.txt");
  write_bytes(log, awatalk_log(5));

  EXPECT_EQ(run_viewer_session({log}).error, 0);
  EXPECT_EQ(read_bytes(f.dir().file("tnl_hist.dat")), log + "\t2\r\n");

  SnapshotConsole snap(f.console());
  f.console().add_keys(after_scan({KEY_ESC}));
  EXPECT_EQ(run_viewer_session({log}).error, 0);
  EXPECT_EQ(g_savedTitle, 2u);
  EXPECT_EQ(snapshot_row(first_list_screen(snap), 5).substr(0, 21), "│* Subject: title 2");
}

TEST(Viewer, EscDuringTheScanEndsWithoutError) {
  ScreenFixture f({KEY_ESC});
  const std::string log = f.dir().file("awalog.txt");
  write_bytes(log, awatalk_log(5));
  const ViewerResult r = run_viewer_session({log});
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(f.console().end_escapes(), 0);
}

// How many times the file selection window on `pattern` was opened: runs of screens
// showing it, with other screens between them.
int window_openings(const SnapshotConsole& snap, const std::string& pattern) {
  int n = 0;
  bool before = false;
  for (const std::string& s : snap.snapshots()) {
    const bool window = snapshot_row(s, 3).find("FileName:" + pattern) != std::string::npos &&
                        snapshot_row(s, 3).find("Page:") != std::string::npos;
    if (window && !before) ++n;
    before = window;
  }
  return n;
}

TEST(Viewer, ChosenInTheWindowFAndEscDuringTheScanGoBackToIt) {
  const KeyCode KEY_F = 0x2066;
  struct Case {
    const char* what;
    std::vector<KeyCode> keys;  // RETURN picks the file, the last ESC leaves the window
  } cases[] = {
      {"F in the title list", {KEY_RETURN, HEADLESS_NO_KEY, KEY_DOWN, KEY_F, KEY_ESC}},
      {"ESC during the scan", {KEY_RETURN, KEY_ESC, KEY_ESC}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenFixture f(c.keys);
    const std::string dir = f.dir().path() + "/";
    ScopedEnv kz("KZ", dir.c_str());
    const std::string def = f.dir().file("VQ.DEF");
    write_bytes(def, "; test settings\r\n");
    ScopedEnv vqdef("VQDEF", def.c_str());
    ScopedEnv hist("TNL_HIST", dir.c_str());
    write_bytes(dir + "awalog.txt", awatalk_log(5));
    SnapshotConsole snap(f.console());

    const ViewerResult r = run_viewer_session({});
    EXPECT_EQ(r.error, EXIT_ERROR_NO_FILE_NAME);
    EXPECT_EQ(window_openings(snap, dir + "awa*.*"), 2);  // the window came back
    // The history was written when the list (or the scan) was left.
    const bool listed = c.keys.size() == 5;
    EXPECT_EQ(read_bytes(dir + "tnl_hist.dat"),
              dir + "awalog.txt\t" + (listed ? "1" : "0") + "\r\n");
  }
}

TEST(Viewer, KindOfAFileChosenInTheWindow) {
  // "awa.nif" is found by "*.nif" (group 2) and by "awa*.*" (group 4); by its name it
  // is a NIFTY log (".nif" is tested last). A kind option skips the name: the group it
  // was chosen in counts.
  struct Case {
    std::vector<std::string> args;
    int error;
    int kind;
  } cases[] = {
      {{}, EXIT_ERROR_NO_TITLES, LOG_NIFTY},
      {{"/awa"}, EXIT_ERROR_NONE, LOG_AWATALK},
      {{"/nif"}, EXIT_ERROR_NO_TITLES, LOG_NIFTY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no option" : c.args.front());
    ScreenFixture f({KEY_RETURN, HEADLESS_NO_KEY, KEY_ESC});
    const std::string dir = f.dir().path() + "/";
    ScopedEnv kz("KZ", dir.c_str());
    write_bytes(dir + "awa.nif", awatalk_log(3));
    const ViewerResult r = run_viewer_session(c.args);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(g_kind, c.kind);
  }
}

TEST(Viewer, AtModeLeavesTheFunctionKeyLineHidden) {
  ScreenFixture f(after_scan({KEY_ESC}));
  const std::string log = f.dir().file("awalog.txt");
  write_bytes(log, awatalk_log(2));
  EXPECT_EQ(run_viewer_session({"/@", log}).error, 0);
  EXPECT_FALSE(function_key_line_shown());
  EXPECT_TRUE(text_cursor_shown());
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(f.row(row), "") << row;
  g_atMode = 0;
}

TEST(Viewer, SpeechSwitchStartsFromTheSetting) {
  ScreenFixture f(after_scan({KEY_ESC}));
  const std::string def = f.dir().file("VQ.DEF");
  write_bytes(def, "TNL_VDM_STOP\t1\r\n");
  ScopedEnv vqdef("VQDEF", def.c_str());
  SnapshotConsole snap(f.console());
  const std::string log = f.dir().file("awalog.txt");
  write_bytes(log, awatalk_log(2));
  EXPECT_EQ(run_viewer_session({log}).error, 0);
  EXPECT_EQ(snapshot_row(first_list_screen(snap), 25).substr(0, 18), "      File  VDM Of");
}

// A log opened is said with the count of its titles, before anything else of it.
TEST(Viewer, TheLogOpenedIsSaidWithItsTitles) {
  ScreenFixture f(after_scan({KEY_ESC}));
  const std::string speech = f.use_speech_log();
  const std::string def = f.dir().file("VQ.DEF");
  write_bytes(def, "TNL_VDM_STOP\t1\r\n");
  ScopedEnv vqdef("VQDEF", def.c_str());
  const std::string log = f.dir().file("awalog.txt");
  write_bytes(log, awatalk_log(2));
  EXPECT_EQ(run_viewer_session({log}).error, 0);
  const std::vector<std::string> heard = spoken_texts(speech);
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.front(), "awalog.txt 2件");
}

// With TNL_SPEAK_LIST the error line that ends the run is spoken before speech closes.
TEST(Viewer, ErrorLineSpokenWithSpeakList) {
  ScreenFixture f;
  const std::string speech = f.use_speech_log();
  const std::string dir = f.dir().path();
  write_bytes(dir + "/VQ.DEF", "TNL_SPEAK_LIST\t1\r\n");
  ScopedEnv vqdef("VQDEF", (dir + "/VQ.DEF").c_str());
  const ViewerResult r = run_viewer_session({dir + "/missing.log"});
  EXPECT_EQ(r.error, EXIT_ERROR_NO_FILE);
  const std::vector<std::string> heard = spoken_texts(speech);
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back(), "ファイル無し:" + dir + "/missing.log");
}

}  // namespace
