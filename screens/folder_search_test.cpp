#include "screens/folder_search.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <utility>

#include "screens/file_selection.h"
#include "screens/search_in_log.h"
#include "tests/archive_fixtures.h"
#include "tests/reference_scan.h"
#include "tests/screen_fixture.h"

namespace {

std::string awatalk(const std::vector<std::pair<std::string, std::string>>& messages) {
  std::string bytes;
  for (const auto& [title, line] : messages)
    bytes += utf8_to_sjis("Subject: " + title) + "\r\n" + utf8_to_sjis(line) + "\r\n";
  return bytes;
}

SearchText search_text(const std::string& utf8) {
  SearchText text;
  EXPECT_EQ(make_search_text(utf8_to_sjis(utf8), &text), SearchTextError::NONE);
  return text;
}

// Each log is read by the rules of its kind, here the group that lists it (the names
// decide none); logs that are missing are counted and passed over; the matches come log
// after log, message after message.
TEST(FolderSearch, MatchesOfEveryLogByItsKind) {
  ScreenFixture f;
  write_bytes(f.dir().file("a.txt"),
              awatalk({{"one", "ｶﾀｶﾅ here"}, {"two", "none"}, {"カタカナ", "x"}}));
  write_bytes(f.dir().file("b.txt"), awatalk({{"three", "no"}, {"four", "かたかな カタカナ"}}));
  const std::vector<FolderLog> logs = {
      {.path = f.dir().file("a.txt"), .group = LOG_AWATALK},
      {.path = f.dir().file("missing.txt"), .group = LOG_AWATALK},
      {.path = f.dir().file("b.txt"), .group = LOG_KZ},  // no KZ titles: nothing found
      {.path = f.dir().file("b.txt"), .group = LOG_AWATALK},
  };
  size_t failed = 0;
  const std::vector<FolderHit> hits = search_folder_logs(
      logs, LogOpenRequest{}, search_text("カタカナ"), nullptr, nullptr, &failed);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].log, 0u);
  EXPECT_EQ(hits[0].message, 0u);
  EXPECT_EQ(hits[1].log, 0u);
  EXPECT_EQ(hits[1].message, 2u);
  EXPECT_EQ(hits[2].log, 3u);
  EXPECT_EQ(hits[2].name, f.dir().file("b.txt"));
  EXPECT_EQ(hits[2].message, 1u);
  EXPECT_EQ(sjis_to_utf8(hits[2].title), "Subject: four");
  EXPECT_EQ(failed, 1u);
  EXPECT_FALSE(g_logFile.is_open());
  EXPECT_EQ(g_kind, LOG_AWATALK);  // the fixture's open log is left as it was
}

// A log of `kind` (Shift-JIS) of `count` messages; 日本語 stands in the body of every
// third one, and each ABC-NET title names SUZUKI.
std::string kind_log(int kind, int count) {
  std::string bytes = kind == LOG_ABCNET ? "\";r board\r\n" : "";
  for (int n = 0; n < count; ++n) {
    std::string title = title_line_of(kind, 0, static_cast<unsigned>(n + 1));
    if (kind == LOG_KZ) title.replace(81, 6, std::to_string(1000000 + n).substr(1));
    bytes += title + "\r\n";
    bytes += utf8_to_sjis(n % 3 == 1 ? "ここに日本語があります" : "なにもない行") + "\r\n";
  }
  return bytes;
}

struct FolderFile {
  const char* name;
  int kind;
  bool utf8;
  bool gzip;
};

// Logs of every kind, each under a name that more than one pattern group lists, so that
// the name's kind differs from that of the first group listing it for most of them.
constexpr FolderFile FOLDER_FILES[] = {
    {.name = "abcnet.log", .kind = LOG_ABCNET, .utf8 = false, .gzip = false},   // *.log, abc*.*
    {.name = "awanif.log", .kind = LOG_AWATALK, .utf8 = false, .gzip = false},  // *.log, awa*.*
    {.name = "nifabc.kzd", .kind = LOG_KZ, .utf8 = true, .gzip = false},        // *.kzd, nif*.*
    {.name = "fgal01.ksi", .kind = LOG_LYRIC, .utf8 = false, .gzip = false},    // fgal*.*, *.ksi
    {.name = "abcnif.nif", .kind = LOG_NIFTY, .utf8 = true, .gzip = false},     // *.nif, abc*.*
    {.name = "abc2.log.gz", .kind = LOG_ABCNET, .utf8 = false, .gzip = true},   // abc*.*
    {.name = "awa3.ksi.gz", .kind = LOG_LYRIC, .utf8 = true, .gzip = true},     // awa*.*
    {.name = "forum.kzd.gz", .kind = LOG_KZ, .utf8 = false, .gzip = true},      // *.kzd
};

void write_folder(const ScratchDir& dir) {
  for (const FolderFile& f : FOLDER_FILES) {
    std::string bytes = kind_log(f.kind, 7);
    if (f.utf8) bytes = sjis_to_utf8(bytes);
    const std::string path = dir.file(f.name);
    if (!f.gzip) {
      write_bytes(path, bytes);
      continue;
    }
    const std::string plain = dir.file("plain");
    write_bytes(plain, bytes);
    ASSERT_EQ(std::system(("gzip -c '" + plain + "' >'" + path + "'").c_str()), 0);
    std::remove(plain.c_str());
  }
}

using Found = std::set<std::pair<std::string, uint32_t>>;

// The messages `tanlog --grep TEXT [OPTION] FILE` finds: (file, index) of each line it writes.
Found grep_found(const std::string& text, const std::string& file, const char* option = nullptr) {
  std::vector<std::string> argv = {TANLOG_BIN, "--grep", text};
  if (option) argv.push_back(option);
  argv.push_back(file);
  const RunResult r = run_program(argv);
  EXPECT_LE(r.status, 1) << file << ": " << r.err;
  Found found;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    const size_t tab = line.find('\t');
    found.insert({line.substr(0, tab), static_cast<uint32_t>(std::stoul(line.substr(tab + 1)))});
  }
  return found;
}

// The folder search finds in every log what --grep finds in it: each log is opened as
// the viewer and the batch modes open it (its kind from its name, not from the group
// that lists it first; UTF-8 converted, gzip unpacked).
TEST(FolderSearch, FindsWhatGrepFindsInEveryLog) {
  ScreenFixture f;
  write_folder(f.dir());
  const std::vector<FolderLog> logs = listed_logs(f.dir().path() + "/");
  ASSERT_EQ(logs.size(), std::size(FOLDER_FILES));
  for (const char* text : {"日本語", "SUZUKI"}) {
    SCOPED_TRACE(text);
    Found expected;
    for (const FolderLog& log : logs) {
      const Found in_log = grep_found(text, log.path);
      if (std::string(text) == "日本語") {
        EXPECT_FALSE(in_log.empty()) << log.path;
      }
      expected.insert(in_log.begin(), in_log.end());
    }
    size_t failed = 0;
    Found got;
    for (const FolderHit& hit :
         search_folder_logs(logs, LogOpenRequest{}, search_text(text), nullptr, nullptr, &failed))
      got.insert({hit.name, hit.message});
    EXPECT_EQ(failed, 0u);
    EXPECT_EQ(got, expected);
  }
  EXPECT_FALSE(g_logFile.is_open());
}

// A kind option is the kind of every log searched, as of every log opened.
TEST(FolderSearch, AKindOptionRulesEveryLog) {
  ScreenFixture f;
  write_folder(f.dir());
  const std::vector<FolderLog> logs = listed_logs(f.dir().path() + "/");
  const struct {
    const char* option;
    LogRules rules;
  } cases[] = {{"/abc", LogRules{.kind = LOG_ABCNET}},
               {"/kzd", LogRules{.kind = LOG_KZ}},
               {"/oldnif", LogRules{.kind = LOG_NIFTY, .old_nifty = 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    Found expected;
    for (const FolderLog& log : logs) {
      const Found in_log = grep_found("日本語", log.path, c.option);
      expected.insert(in_log.begin(), in_log.end());
    }
    size_t failed = 0;
    Found got;
    for (const FolderHit& hit :
         search_folder_logs(logs, LogOpenRequest{.option = c.rules}, search_text("日本語"), nullptr,
                            nullptr, &failed))
      got.insert({hit.name, hit.message});
    EXPECT_EQ(got, expected);
  }
}

// Each log of an archive of several is searched as ARCHIVE:MEMBER, its kind from the
// member's name, as --grep and the viewer take it by that name.
TEST(FolderSearch, EveryLogOfAnArchive) {
  ScreenFixture f;
  const std::string archive = f.dir().file("abcpack.lzh");  // listed by abc*.*
  write_bytes(archive, lzh_member("forum.log", kind_log(LOG_NIFTY, 5)) +
                           lzh5_member("awa5.txt", kind_log(LOG_AWATALK, 8)) +
                           std::string(1, '\0'));
  const std::vector<FolderLog> logs = listed_logs(f.dir().path() + "/");
  ASSERT_EQ(logs.size(), 1u);
  Found expected;
  for (const char* member : {"forum.log", "awa5.txt"}) {
    const Found in_log = grep_found("日本語", archive + ":" + member);
    EXPECT_FALSE(in_log.empty()) << member;
    expected.insert(in_log.begin(), in_log.end());
  }
  size_t failed = 0;
  Found got;
  for (const FolderHit& hit :
       search_folder_logs(logs, LogOpenRequest{}, search_text("日本語"), nullptr, nullptr, &failed))
    got.insert({hit.name, hit.message});
  EXPECT_EQ(failed, 0u);
  EXPECT_EQ(got, expected);
}

// Every log of a folder of more than 256 is searched.
TEST(FolderSearch, EveryLogOfALargeFolder) {
  ScreenFixture f;
  char name[32];
  for (int n = 0; n < 300; ++n) {
    std::snprintf(name, sizeof name, "awa%03d.txt", n);
    write_bytes(f.dir().file(name),
                awatalk({{"log " + std::to_string(n), n % 100 == 99 ? "the word" : "nothing"}}));
  }
  const std::vector<FolderLog> logs = listed_logs(f.dir().path() + "/");
  ASSERT_EQ(logs.size(), 300u);
  size_t failed = 0;
  const std::vector<FolderHit> hits =
      search_folder_logs(logs, LogOpenRequest{}, search_text("word"), nullptr, nullptr, &failed);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[2].name, f.dir().file("awa299.txt"));
}

// ESC while the logs are read stops the search; what was found so far is listed, and the
// result row says the search was stopped.
TEST(FolderSearch, EscapeStopsTheSearch) {
  ScreenFixture f;
  write_bytes(f.dir().file("a.txt"), awatalk({{"one", "word"}}));
  write_bytes(f.dir().file("b.txt"), awatalk({{"two", "word"}}));
  const std::vector<FolderLog> logs = {{.path = f.dir().file("a.txt"), .group = LOG_AWATALK},
                                       {.path = f.dir().file("b.txt"), .group = LOG_AWATALK}};
  draw_main_screen();
  SnapshotConsole shots(f.console());
  draw_main_screen();
  f.console().add_text("word");
  // RETURN searches; the first look between logs finds no key, the second ESC.
  f.console().add_keys({KEY_RETURN, HEADLESS_NO_KEY, KEY_ESC, KEY_ESC});
  LogSearch search;
  FolderHit chosen;
  EXPECT_FALSE(run_folder_search(logs, LogOpenRequest{}, search, &chosen));
  bool listed_one = false;
  for (const std::string& shot : shots.snapshots())
    if (snapshot_row(shot, 3).find("検索結果: 1件") != std::string::npos &&
        snapshot_row(shot, g_screenLines - 1).find("検索中止") != std::string::npos &&
        snapshot_row(shot, 5).find("a.txt") != std::string::npos)
      listed_one = true;
  EXPECT_TRUE(listed_one);
}

// What the result row says of the search is heard before the first entry: a listener
// learns that a log could not be read, and is not told of matches without it.
TEST(FolderSearch, TheNoteIsHeardBeforeTheFirstMatch) {
  ScreenFixture f;
  const std::string speech = f.use_speech_log();
  write_bytes(f.dir().file("a.txt"), awatalk({{"one", "word"}}));
  const std::vector<FolderLog> logs = {{.path = f.dir().file("missing.txt"), .group = LOG_AWATALK},
                                       {.path = f.dir().file("a.txt"), .group = LOG_AWATALK}};
  draw_main_screen();
  f.console().add_text("word");
  // RETURN searches; the looks between logs and after the match find no key.
  f.console().add_keys({KEY_RETURN, HEADLESS_NO_KEY, HEADLESS_NO_KEY, HEADLESS_NO_KEY, KEY_ESC});
  LogSearch search;
  FolderHit chosen;
  EXPECT_FALSE(run_folder_search(logs, LogOpenRequest{}, search, &chosen));
  const std::vector<std::string> heard = spoken_texts(speech);
  const std::vector<std::string> expected = {"検索中", "読めないログ 1", "1件中1件目", "a.txt",
                                             "Subject: one"};
  ASSERT_GE(heard.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(heard.end() - static_cast<long>(expected.size()), heard.end()),
            expected);
}

}  // namespace
