#include "screens/folder_search.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <utility>

#include "logindex/title_index.h"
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

// The matches --grep finds in one log, in its order: (file, index, title) of the first
// line of each message it writes a line of.
struct GrepHit {
  std::string name;
  uint32_t message;
  std::string title;  // UTF-8, bytes below 20h as spaces
  bool operator==(const GrepHit&) const = default;
};
std::vector<GrepHit> grep_hits(const std::string& text, const std::string& file) {
  const RunResult r = run_program({TANLOG_BIN, "--grep", text, file});
  EXPECT_LE(r.status, 1) << file << ": " << r.err;
  std::vector<GrepHit> hits;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    for (size_t from = 0, tab; fields.size() < 4; from = tab + 1) {
      tab = line.find('\t', from);
      fields.push_back(line.substr(from, tab - from));
    }
    const GrepHit hit{fields[0], static_cast<uint32_t>(std::stoul(fields[1])), fields[3]};
    if (hits.empty() || hits.back().name != hit.name || hits.back().message != hit.message)
      hits.push_back(hit);
  }
  return hits;
}

// Many logs searched side by side come in the order they are listed, each as --grep
// finds it: logs of every kind, in other encodings, gzip data, an archive of several
// logs (each member in turn), a large log (read in parts), one where the text is found
// in nearly every byte, and logs that cannot be read in between, counted.
TEST(FolderSearch, SideBySideInTheOrderListed) {
  ScreenFixture f;
  std::vector<FolderLog> logs;
  std::vector<std::string> grepped;  // the names --grep is given for each listed log, in turn
  const auto add = [&](const std::string& path, std::vector<std::string> names) {
    logs.push_back({.path = path, .group = LOG_AWATALK});
    grepped.insert(grepped.end(), names.begin(), names.end());
  };
  const char* const names[] = {"aaa.log", "bbb.kzd", "abc.txt", "awa.txt", "ccc.ksi", "ddd.nif"};
  const int kinds[] = {LOG_NIFTY, LOG_KZ, LOG_ABCNET, LOG_AWATALK, LOG_LYRIC, LOG_NIFTY};
  unsigned seed = 500;
  for (size_t round = 0; round < 6; ++round) {
    for (size_t k = 0; k < std::size(names); ++k) {
      const std::string path = f.dir().file(std::string(names[k]).insert(3, std::to_string(round)));
      std::string bytes = generate_log({.kind = kinds[k],
                                        .seed = seed++,
                                        .bytes = 20000 + (round * 7 + k) % 9 * 20000,
                                        .lf_only = round % 2 == 1,
                                        .end_marker = round == 3});
      if (round == 4 && k == 0) bytes = sjis_to_utf8(bytes);
      write_bytes(path, bytes);
      add(path, {path});
    }
    logs.push_back({.path = f.dir().file(std::to_string(round) + "missing.log"), .group = 0});
  }
  const std::string sjis = generate_log({.kind = LOG_NIFTY, .seed = 9, .bytes = 60000});
  const std::string plain = f.dir().file("plain.log");
  write_bytes(plain, sjis);
  const std::string gz = f.dir().file("packed.log.gz");
  ASSERT_EQ(std::system(("gzip -c '" + plain + "' >'" + gz + "'").c_str()), 0);
  add(gz, {gz});
  logs.push_back({.path = f.dir().file("broken.log.gz"), .group = 0});
  write_bytes(logs.back().path, "\x1f\x8b not gzip data");
  const std::string several = f.dir().file("several.lzh");
  write_bytes(several, lzh_member("x.log", sjis) +
                           lzh5_member("awa2.txt", kind_log(LOG_AWATALK, 30)) +
                           std::string(1, '\0'));
  add(several, {several + ":x.log", several + ":awa2.txt"});
  const std::string large = f.dir().file("large.log");
  write_bytes(large, generate_log({.kind = LOG_NIFTY,
                                   .seed = 12,
                                   .bytes = machine_scan_split().min_log_size + 100000}));
  add(large, {large});
  std::string dense;  // "a" in every other byte: more raw matches than are held
  for (int n = 0; dense.size() < 1500000; ++n)
    dense += "Subject: a " + std::to_string(n) + "\r\na a a a a a a a a a a a a a a a a a a a\r\n";
  const std::string many = f.dir().file("awamany.txt");
  write_bytes(many, dense);
  add(many, {many});
  add(plain, {plain});
  for (const char* text : {"abc", "日本語", "a"}) {
    SCOPED_TRACE(text);
    std::vector<GrepHit> expected;
    for (const std::string& name : grepped) {
      const std::vector<GrepHit> in_log = grep_hits(text, name);
      expected.insert(expected.end(), in_log.begin(), in_log.end());
    }
    if (expected.size() > FOLDER_HITS_MAX + 1) expected.resize(FOLDER_HITS_MAX + 1);
    size_t failed = 0;
    std::vector<GrepHit> got;
    for (const FolderHit& hit :
         search_folder_logs(logs, LogOpenRequest{}, search_text(text), nullptr, nullptr, &failed)) {
      std::string title = hit.title;
      for (char& c : title)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
      got.push_back({hit.name, hit.message, sjis_to_utf8(title)});
      EXPECT_EQ(hit.name.rfind(logs[hit.log].path, 0), 0u) << hit.name;
    }
    EXPECT_EQ(failed, 7u);  // the missing logs and the broken gzip data
    ASSERT_EQ(got.size(), expected.size());
    for (size_t n = 0; n < got.size(); ++n) ASSERT_EQ(got[n], expected[n]) << n;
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

// A stop between two logs keeps what the logs before it gave, in order, though the logs
// after it were being searched side by side; nothing of them is listed.
TEST(FolderSearch, AStopKeepsWhatCameBefore) {
  ScreenFixture f;
  std::vector<FolderLog> logs;
  char name[32];
  for (int n = 0; n < 60; ++n) {
    std::snprintf(name, sizeof name, "awa%02d.txt", n);
    write_bytes(f.dir().file(name), awatalk({{"log " + std::to_string(n), "the word"}}));
    logs.push_back({.path = f.dir().file(name), .group = LOG_AWATALK});
  }
  struct Asked {
    size_t stop_at;
    std::vector<size_t> logs;
  } asked{.stop_at = 5, .logs = {}};
  const auto stop = [](void* context, size_t log) {
    auto& a = *static_cast<Asked*>(context);
    a.logs.push_back(log);
    return log >= a.stop_at;
  };
  size_t failed = 0;
  const std::vector<FolderHit> hits =
      search_folder_logs(logs, LogOpenRequest{}, search_text("word"), stop, &asked, &failed);
  ASSERT_EQ(hits.size(), 5u);
  for (size_t k = 0; k < hits.size(); ++k) EXPECT_EQ(hits[k].log, k);
  // Asked before each log is taken, in order, and never past the stop.
  ASSERT_FALSE(asked.logs.empty());
  EXPECT_TRUE(std::is_sorted(asked.logs.begin(), asked.logs.end()));
  EXPECT_EQ(asked.logs.back(), 5u);
  EXPECT_FALSE(g_logFile.is_open());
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
  // RETURN searches; the looks between logs, and while a log is awaited, find no key (the
  // list's wait for a key passes over those left).
  f.console().add_keys({KEY_RETURN});
  for (int k = 0; k < 20; ++k) f.console().add_keys({HEADLESS_NO_KEY});
  f.console().add_keys({KEY_ESC});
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
