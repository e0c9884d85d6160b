#include "logindex/message_access.h"

#include <unistd.h>

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "logindex/title_index.h"
#include "logindex/title_rules.h"
#include "logopen/log_state.h"
#include "tests/test_support.h"
#include "text/sjis.h"

namespace {

// Opens a log, indexes it and returns the display lines of message i.
class OpenLog {
 public:
  OpenLog(const std::string& path, int kind, int old_nifty = 0) {
    EXPECT_TRUE(alloc_title_index());
    g_kind = kind;
    g_oldNifty = old_nifty;
    EXPECT_TRUE(g_logFile.open(path, StreamMode::Read)) << path;
    EXPECT_EQ(scan_title_index(open_log_rules(), TitleScanHooks{}), 0) << path;
  }
  std::vector<std::string> body(uint32_t i) const {
    load_body(open_log_rules(), i);
    std::vector<std::string> lines;
    for (int k = 0; k <= g_bodyLast; ++k) {
      EXPECT_LE(std::strlen(g_bodyLines[k]), size_t{BODY_LINE_WIDTH});
      lines.push_back(g_bodyLines[k]);
    }
    return lines;
  }
};

class LogFile {
 public:
  LogFile(const std::string& bytes, int kind, int old_nifty = 0)
      : path_(write(dir_, bytes)), log_(path_, kind, old_nifty) {}
  std::vector<std::string> body(uint32_t i) const { return log_.body(i); }

 private:
  static std::string write(const ScratchDir& dir, const std::string& bytes) {
    write_bytes(dir.file("log"), bytes);
    return dir.file("log");
  }
  ScratchDir dir_;
  std::string path_;
  OpenLog log_;
};

using Lines = std::vector<std::string>;

std::string s(const char* utf8) { return utf8_to_sjis(utf8); }

// Every byte of the text, put back together from the display lines.
std::string joined(const Lines& lines) {
  std::string all;
  for (const std::string& l : lines) all += l;
  return all;
}

TEST(MessageAccess, IsDoubleByteFirst) {
  struct Case {
    unsigned b;
    bool first;
  } cases[] = {{0x80, false}, {0x81, true}, {0x9F, true}, {0xA0, false}, {0xDF, false},
               {0xE0, true},  {0xEF, true}, {0xFC, true}, {0xFD, false}, {0x41, false}};
  for (const Case& c : cases)
    EXPECT_EQ(is_double_byte_first(static_cast<unsigned char>(c.b)), c.first) << c.b;
}

TEST(MessageAccess, CutToWidth) {
  const std::string a = "\x82\xA0";  // one double-byte character
  struct Case {
    std::string in;
    int n;
    std::string out;
  } cases[] = {
      {std::string(77, 'x') + a, 78, std::string(77, 'x')},  // bytes 77-78 are one character
      {std::string(76, 'x') + a, 78, std::string(76, 'x') + a},
      {std::string(80, 'x'), 78, std::string(78, 'x')},
      {"short", 78, "short"},
      {a + a + a, 5, a + a},
      {"", 0, ""},
      {"abc", 0, ""},
      {"ab\x82", 10, "ab"},  // a lone first byte at the end goes
  };
  for (const Case& c : cases) {
    std::string buf = c.in;
    cut_to_width(buf.data(), c.n);
    EXPECT_EQ(std::string(buf.c_str()), c.out) << c.in << " " << c.n;
  }
}

TEST(MessageAccess, StartsWithAt) {
  EXPECT_TRUE(starts_with_at("\x81\x84off", 2, "off"));
  EXPECT_FALSE(starts_with_at("\x81\x84of", 2, "off"));
  EXPECT_TRUE(starts_with_at("anything", 3, ""));
  EXPECT_FALSE(starts_with_at("ab", 5, "x"));  // p beyond the end: nothing is read there
  EXPECT_TRUE(starts_with_at("ab", 0, "ab"));
}

std::string section_line() {
  std::string l = "- FSAMPLE    (03):" + std::string(41, 'd') + "96/05/12 -\n";
  return l;
}

TEST(MessageAccess, NiftySectionLine) {
  const std::string ok = section_line();
  EXPECT_TRUE(is_nifty_section_line(ok.c_str()));
  EXPECT_EQ(ok.size(), 70u);
  std::string shorter = ok.substr(0, 68) + "\n";
  EXPECT_FALSE(is_nifty_section_line(shorter.c_str()));
  for (size_t at : {0u, 1u, 13u, 16u, 17u, 59u, 61u, 66u, 67u, 68u}) {
    std::string bad = ok;
    bad[at] = at == 61 || at == 64 ? '-' : 'x';
    EXPECT_FALSE(is_nifty_section_line(bad.c_str())) << at;
  }
  std::string sample_line = read_bytes(sample("nifty_new.log"));
  size_t at = sample_line.find("- FSAMPLE");
  ASSERT_NE(at, std::string::npos);
  EXPECT_TRUE(is_nifty_section_line(sample_line.c_str() + at));
}

const std::string TITLE = "~" + std::string(45, 't') + "\r\n";  // a lyric title line

TEST(MessageAccess, LineLayout) {
  const std::string kanji = "\x82\xA0";
  struct Case {
    const char* what;
    std::string line;
    Lines shown;
  } cases[] = {
      {"170 bytes",
       std::string(170, 'a'),
       {std::string(80, 'a'), std::string(80, 'a'), std::string(10, 'a')}},
      {"79 bytes and a character", std::string(79, 'a') + kanji, {std::string(79, 'a'), kanji}},
      {"78 bytes and a character", std::string(78, 'a') + kanji, {std::string(78, 'a') + kanji}},
      {"tab after a letter", "a\tb", {"a       b"}},
      {"tab at position 8", "12345678\tb", {"12345678        b"}},
      {"tab after a character", kanji + "\tb", {kanji + "      b"}},
      {"two tabs", "\t\tx", {std::string(16, ' ') + "x"}},
      {"tab at the end stays on its line", "ab\t", {"ab      "}},
      {"tab at the end of a full display line",
       std::string(80, 'a') + "\t",
       {std::string(80, 'a'), std::string(8, ' ')}},
      {"tab at 76 wraps",
       std::string(76, 'a') + "\tb",
       {std::string(80, 'a').replace(76, 4, "    "), "b"}},
      {"empty line", "", {""}},
      {"first byte before the line feed", "ab\x82", {"ab\x82"}},
      {"zero bytes carry no text", std::string("a\0b\0\0c", 6), {"abc"}},
      {"first byte before a zero byte",
       std::string("a\x82\0b", 4),
       {"a\x82"
        "b"}},
  };
  for (const Case& c : cases) {
    LogFile log(TITLE + c.line + "\r\n" + TITLE, LOG_LYRIC);
    EXPECT_EQ(log.body(0), c.shown) << c.what;
  }
  // The last title's body runs to the end of the file; a tab at its very end is kept too.
  LogFile last(TITLE + "x\r\ny\r\nlast\t", LOG_LYRIC);
  EXPECT_EQ(last.body(0), (Lines{"x", "y", "last    "}));
}

TEST(MessageAccess, CutPiecesKeepCharactersWhole) {
  // A physical line of 509 single bytes and characters: the 510-byte read ends in the
  // first byte of a character, which goes whole into the next piece.
  const std::string kanji = "\x88\x9F";
  std::string text = std::string(509, 'a');
  for (int i = 0; i < 200; ++i) text += kanji;
  LogFile log(TITLE + text + "\r\n" + TITLE, LOG_LYRIC);
  Lines lines = log.body(0);
  EXPECT_EQ(joined(lines), text);
  for (const std::string& l : lines) {
    size_t k = 0;
    while (k < l.size()) k += is_double_byte_first(static_cast<unsigned char>(l[k])) ? 2u : 1u;
    EXPECT_EQ(k, l.size()) << "a display line ends inside a character";
  }
  // A piece that ends in a first byte right before the next title line: the title line
  // stays out of this body, the byte stays as it is.
  LogFile before(TITLE + std::string(509, 'c') + "\x81" + TITLE + "next\r\n", LOG_LYRIC);
  EXPECT_EQ(joined(before.body(0)), std::string(509, 'c') + "\x81");
  EXPECT_EQ(before.body(1), Lines{"next"});
  // A held-back byte moves the pieces by one: a title that begins a later piece of the
  // same physical line still ends this body where the index put it.
  LogFile inside(
      TITLE + std::string(509, 'd') + "\x81" + std::string(510, 'e') + TITLE + "next\r\n",
      LOG_LYRIC);
  EXPECT_EQ(joined(inside.body(0)), std::string(509, 'd') + "\x81" + std::string(510, 'e'));
  EXPECT_EQ(inside.body(1), Lines{"next"});
  // The same at the very end of the file, with no byte after the first byte.
  LogFile end(TITLE + std::string(509, 'b') + "\x88", LOG_LYRIC);
  EXPECT_EQ(joined(end.body(0)), std::string(509, 'b') + "\x88");
}

TEST(MessageAccess, BodyNeverPassesTheTable) {
  // 600 lines: the body ends after the line that makes more than 509 display lines.
  std::string many;
  for (int i = 0; i < 600; ++i) many += "line " + std::to_string(i) + "\r\n";
  LogFile log(TITLE + many, LOG_LYRIC);
  Lines lines = log.body(0);
  EXPECT_EQ(g_bodyLast, 509);
  EXPECT_EQ(lines.back(), "line 509");

  // 505 short lines, then lines of 510 bytes (seven display lines each): the table
  // fills up inside a line and the body is cut at its end.
  std::string fill;
  for (int i = 0; i < 505; ++i) fill += "x\r\n";
  for (int i = 0; i < 4; ++i) fill += std::string(510, 'w') + "\r\n";
  LogFile full(TITLE + fill, LOG_LYRIC);
  lines = full.body(0);
  EXPECT_EQ(g_bodyLast, MAX_BODY_LINES - 1);
  EXPECT_EQ(lines[504], "x");
  EXPECT_EQ(lines[505], std::string(80, 'w'));
  EXPECT_EQ(lines[511], std::string(30, 'w'));

  // A tab at the end of a line that fills the table's last display line has no line
  // left for its spaces.
  std::string last_tab;
  for (int i = 0; i < 506; ++i) last_tab += "x\r\n";
  last_tab += std::string(480, 'v') + "\t\r\n";
  LogFile tab(TITLE + last_tab, LOG_LYRIC);
  lines = tab.body(0);
  EXPECT_EQ(g_bodyLast, MAX_BODY_LINES - 1);
  EXPECT_EQ(lines[511], std::string(80, 'v'));
}

TEST(MessageAccess, ConsecutiveTitlesGiveEmptyBodies) {
  LogFile log(TITLE + TITLE + "body\r\n", LOG_LYRIC);
  EXPECT_EQ(log.body(0), Lines{});
  EXPECT_EQ(g_bodyLast, -1);
  EXPECT_STREQ(g_bodyLines[0], "");
  EXPECT_EQ(log.body(1), Lines{"body"});
  // An index that is not in the table gives an empty body as well.
  EXPECT_EQ(log.body(2), Lines{});
  EXPECT_STREQ(g_bodyLines[0], "");
}

const std::string N1 = "00012/00000 PXA01234  Taro          subject one\r\n";
const std::string N2 = "00013/00012 QZB04521  Hanako        subject two\r\n";

TEST(MessageAccess, NiftyBodyRules) {
  const std::string more = s("続き（改行で表示　S:次の発言）") + "\r\n";
  const std::string prompt = s("＞");
  const std::string menu = s("電子会議 (1:発言　2:コメントを読む 3:一覧) : 2") + "\r\n";
  struct Case {
    const char* what;
    std::string body;
    Lines shown;
  } cases[] = {
      {"more prompt and prompt lines are left out",
       "a\r\n" + more + prompt + "\r\n" + prompt + "x\r\nb\r\n",
       {"a", "b"}},
      {"off ends the body", "a\r\n" + prompt + "off\r\nb\r\n", {"a"}},
      {"every command word", "a\r\n" + prompt + "lib 3\r\nb\r\n", {"a"}},
      {"off right after the more prompt is skipped",
       "a\r\n" + more + prompt + "off\r\nb\r\n",
       {"a", "b"}},
      {"a longer word is no command",
       "a\r\n" + prompt + "goto\r\nb\r\n",
       {"a", prompt + "goto", "b"}},
      {"upper case commands", "a\r\n" + prompt + "GO FSAMPLE\r\n", {"a"}},
      {"section line ends the body", "a\r\n" + section_line() + "b\r\n", {"a"}},
      {"conference menu ends the body", "a\r\n" + menu + "b\r\n", {"a"}},
      {"a text line ends the more-prompt state",
       "a\r\n" + more + "c\r\n" + prompt + "off\r\n",
       {"a", "c"}},
  };
  for (const Case& c : cases) {
    LogFile log(N1 + c.body + N2 + "next\r\n", LOG_NIFTY);
    EXPECT_EQ(log.body(0), c.shown) << c.what;
    EXPECT_EQ(log.body(1), Lines{"next"}) << c.what;
  }
}

TEST(MessageAccess, SkippedPromptBeforeTheNextTitle) {
  // The prompt lines after a more prompt are the last lines before the next title: the
  // next title line does not become part of this body.
  const std::string more = s("続き（改行で表示　S:次の発言）") + "\r\n";
  LogFile log(N1 + "a\r\n" + more + s("＞") + "\r\n" + N2 + "b\r\n", LOG_NIFTY);
  EXPECT_EQ(log.body(0), Lines{"a"});
  EXPECT_EQ(log.body(1), Lines{"b"});
}

TEST(MessageAccess, AbcNetAndAwaTalkBodyRules) {
  const std::string open = "\";r 1-\r\n";
  const std::string t = "00021  96/05/10 22:15:03 SUZUKI    subject\r\n";
  const std::string header = "-NUM-  -R.DATE- -R.TIME- -SENDER-  -CONTENTS-";
  const std::string wide = "-NUM-  -R.DATE- -R.TIME- -SENDER-          -CONTENTS-";
  struct Case {
    const char* what;
    int kind;
    std::string log;
    Lines shown;
  } cases[] = {
      {"list header", LOG_ABCNET, open + t + "a\r\n" + header + "\r\nb\r\n", {"a"}},
      {"wide list header", LOG_ABCNET, open + t + "a\r\n" + wide + "\r\nb\r\n", {"a"}},
      {"header with trailing spaces",
       LOG_ABCNET,
       open + t + "a\r\n" + header + "  \r\nb\r\n",
       {"a", header + "  ", "b"}},
      {"header without line feed at the end",
       LOG_ABCNET,
       open + t + "a\r\n" + header,
       {"a", header}},
      {"07h",
       LOG_ABCNET,
       open + t +
           "a\r\n\x07"
           "board\r\nb\r\n",
       {"a"}},
      {"opening line", LOG_ABCNET, open + t + "a\r\n\";r 5-\r\nb\r\n", {"a"}},
      {"INFO", LOG_AWATALK, "Subject: x\r\na\r\nINFOrmation\r\nb\r\n", {"a"}},
      {"info in lower case", LOG_AWATALK, "Subject: x\r\na\r\ninfo\r\n", {"a", "info"}},
  };
  for (const Case& c : cases) {
    LogFile log(c.log, c.kind);
    EXPECT_EQ(log.body(0), c.shown) << c.what;
  }
}

TEST(MessageAccess, KzBodyNeverReadsPastTheEndMarker) {
  // A last record cut short by 1Ah: the body would begin beyond the end of the file.
  std::string rec = std::string(80, 'h') + "~" + std::string(78, 't') + std::string(60, 'r');
  LogFile log(rec + "\r\n\x1a" + std::string(100, 'G') + "\r\ngarbage\r\n", LOG_KZ);
  EXPECT_EQ(log.body(0), Lines{});
}

TEST(MessageAccess, KzBodyBeginsAfterTheRecord) {
  std::string rec = std::string(80, 'h') + "~" + std::string(78, 't') + std::string(79, 'r');
  ASSERT_EQ(rec.size(), 238u);
  LogFile log(rec + "\r\nfirst\r\n\tsecond\r\n" + rec + "\r\nother\r\n", LOG_KZ);
  EXPECT_EQ(log.body(0), (Lines{"first", "        second"}));
  EXPECT_EQ(log.body(1), Lines{"other"});
}

TEST(MessageAccess, SampleBodies) {
  OpenLog nifty(sample("nifty_new.log"), LOG_NIFTY);
  Lines first = nifty.body(0);
  ASSERT_EQ(first.size(), 5u);
  EXPECT_EQ(first[1], s("画面の切り替えが速く、長いログを開いても待たされません。"));
  EXPECT_EQ(first[2], s("設定ファイルを少し書き換えるだけで、キーの割り当ても変えられます。"));
  EXPECT_EQ(first[4], "");
  EXPECT_EQ(nifty.body(2).size(), 4u);  // a long line wraps; the menu line ends the body
  EXPECT_EQ(nifty.body(4).size(), 3u);  // "＞off" ends the last one

  OpenLog old(sample("oldnif/nifold.log"), LOG_NIFTY, 1);
  EXPECT_EQ(old.body(1).size(), 3u);  // the more prompt and "＞" are left out
  EXPECT_EQ(old.body(3).size(), 2u);

  OpenLog abc(sample("abcnet.log"), LOG_ABCNET);
  EXPECT_EQ(abc.body(1).size(), 4u);  // the header with trailing spaces stays
  EXPECT_EQ(abc.body(2).size(), 1u);  // 07h ends it

  OpenLog awa(sample("awatalk.log"), LOG_AWATALK);
  EXPECT_EQ(awa.body(1),
            (Lines{s("From: 石井 さくら"), "", s("うらやましいです。どのくらいの日数でしたか。")}));

  OpenLog kz(sample("sample.kzd"), LOG_KZ);
  EXPECT_EQ(kz.body(0)[0], s("先週から新しいエディタを使い始めました。"));
  EXPECT_EQ(kz.body(4).size(), 2u);  // the last body runs to the 1Ah

  OpenLog songs(sample("songs.ksi"), LOG_LYRIC);
  EXPECT_EQ(songs.body(3).size(), 2u);
}

TEST(MessageAccess, FetchTitleText) {
  OpenLog songs(sample("songs.ksi"), LOG_LYRIC);
  char dest[256];
  fetch_title_text(open_log_rules(), 1, dest, TITLE_FULL_FORM);
  EXPECT_EQ(std::string(dest).substr(0, 14), s("☆夜汽車のうた"));
  fetch_title_text(open_log_rules(), 0, dest, TITLE_SHORT_FORM);
  EXPECT_EQ(std::string(dest).substr(0, 8), "  " + s("春の坂"));

  OpenLog nifty(sample("nifty_new.log"), LOG_NIFTY);
  fetch_title_text(open_log_rules(), 0, dest, TITLE_FULL_FORM);
  const std::string full = dest;
  EXPECT_EQ(full.substr(0, 22), "00012/00000 PXA01234  ");
  // The short form leaves out the number, reference and member number.
  char line[LINE_READ_SIZE];
  ASSERT_TRUE(g_logFile.seek(g_titleOffsets[0]));
  g_logFile.read_line(line, sizeof line);
  char expected[256];
  extract_title_text(open_log_rules(), line, expected, true);
  fetch_title_text(open_log_rules(), 0, dest, TITLE_SHORT_FORM);
  EXPECT_STREQ(dest, expected);
  EXPECT_NE(std::string(dest), full);

  // An index not in the table leaves the destination as it was.
  std::strcpy(dest, "unchanged");
  fetch_title_text(open_log_rules(), g_titleCount, dest, TITLE_FULL_FORM);
  EXPECT_STREQ(dest, "unchanged");
}

// A log that shrinks or vanishes while it is open: what is left is shown, nothing more,
// and nothing breaks.
TEST(MessageAccess, ALogThatShrinksOrVanishesWhileOpen) {
  ScratchDir dir;
  const std::string path = dir.file("log");
  write_bytes(path, "Subject: one\r\nbody one\r\nSubject: two\r\nbody two\r\n");
  OpenLog log(path, LOG_AWATALK);
  ASSERT_EQ(g_titleCount, 2u);

  // Cut inside the first body: its title and what is left of its body remain.
  ASSERT_EQ(truncate(path.c_str(), 20), 0);
  char dest[256] = "before";
  fetch_title_text(open_log_rules(), 0, dest, TITLE_FULL_FORM);
  EXPECT_EQ(std::string(dest), "Subject: one");
  EXPECT_EQ(log.body(0), (Lines{"body o"}));
  // The second title can no longer be read: its text stays, its body is empty.
  std::strcpy(dest, "before");
  fetch_title_text(open_log_rules(), 1, dest, TITLE_FULL_FORM);
  EXPECT_STREQ(dest, "before");
  EXPECT_EQ(log.body(1), Lines{});
  EXPECT_EQ(g_bodyLast, -1);

  // Removed while open: the open log still reads what it held.
  ASSERT_EQ(unlink(path.c_str()), 0);
  EXPECT_EQ(log.body(0), (Lines{"body o"}));
  // Cut to nothing.
  write_bytes(path, "Subject: one\r\nbody\r\n");
  OpenLog again(path, LOG_AWATALK);
  ASSERT_EQ(truncate(path.c_str(), 0), 0);
  std::strcpy(dest, "before");
  fetch_title_text(open_log_rules(), 0, dest, TITLE_FULL_FORM);
  EXPECT_STREQ(dest, "before");
  EXPECT_EQ(again.body(0), Lines{});
}

}  // namespace
