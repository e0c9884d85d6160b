/*
 * Checks the title rules from three sides: which lines pass as titles, how the ABC-NET region is
 * carried from line to line, and what text is taken out of a title. Table-driven tests build lines
 * at and just beside a limit, pass them through small helpers and name the failing case. The
 * helpers write the log kind and layout to the globals g_kind and g_oldNifty before each call, so
 * no test relies on values another one left. A last test compares title_line_test with a reference
 * rule on many altered lines.
 */
#include "logindex/title_rules.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>

#include "logindex/message_access.h"
#include "logopen/log_state.h"
#include "tests/line_reads.h"
#include "tests/reference_scan.h"
#include "text/sjis.h"

namespace {

// A line of exactly `length` bytes: `head`, then `fill` bytes, then a line feed.
std::string line_of(const std::string& head, size_t length, char fill = 'x') {
  // The last byte is kept for the line feed, so a head longer than length - 1 is cut:
  // line_of(ABC_HEAD, 35) keeps 34 bytes of the head and puts the line feed at byte 34. `length`
  // must be at least 1, or length - 1 wraps round.
  std::string s = head;
  if (s.size() + 1 < length) s.append(length - 1 - s.size(), fill);
  s.resize(length - 1);
  return s + "\n";
}

// The string is taken by value, so the caller's line stays as it was; `at` must lie inside it.
std::string with_byte(std::string s, size_t at, char c) {
  s[at] = c;
  return s;
}

// is_title_line takes no arguments, so the line and its kind reach it through the globals. The
// buffer is zeroed first and at most its size less one is copied, so a zero byte always follows
// the line and nothing of an earlier, longer line remains.
bool test_line(int kind, int old_nifty, const std::string& line) {
  g_kind = kind;
  g_oldNifty = old_nifty;
  std::memset(g_lineBuf, 0, sizeof g_lineBuf);
  std::memcpy(g_lineBuf, line.data(), std::min(line.size(), sizeof g_lineBuf - 1));
  return is_title_line();
}

// The heads end exactly where the free text begins: 22 bytes for the new NIFTY layout, 20 for the
// old one, 35 for ABC-NET. The positions and lengths in the cases below count on this, so a
// changed sender name must keep its width.
const std::string NEW_HEAD = "00012/00000 PXA01234  ";
const std::string OLD_HEAD = "101/000   ABC01234  ";
const std::string ABC_HEAD = "00021  96/05/10 22:15:03 SUZUKI    ";

TEST(TitleRules, EachKindByItsColumns) {
  // Many cases come in pairs around a limit, such as 212 and 211 bytes for KZ. ABC-NET needs a
  // blank at byte 34: ABC_HEAD alone has it and passes with 35 bytes, while line_of at 35 has its
  // line feed there and fails.
  struct Case {
    const char* what;
    int kind, old_nifty;
    std::string line;
    bool title;
  } cases[] = {
      {"KZ 212 bytes with ~ at 80", LOG_KZ, 0, with_byte(line_of("", 212), 80, '~'), true},
      {"KZ 211 bytes", LOG_KZ, 0, with_byte(line_of("", 211), 80, '~'), false},
      {"KZ ~ at 79", LOG_KZ, 0, with_byte(line_of("", 212), 79, '~'), false},
      {"KZ 510-byte piece without LF", LOG_KZ, 0, with_byte(std::string(510, 'a'), 80, '~'), true},
      {"NIFTY new", LOG_NIFTY, 0, line_of(NEW_HEAD, 39), true},
      {"NIFTY new 38 bytes", LOG_NIFTY, 0, line_of(NEW_HEAD, 38), false},
      {"NIFTY new lower case at 12", LOG_NIFTY, 0, with_byte(line_of(NEW_HEAD, 60), 12, 'p'),
       false},
      {"NIFTY new no space at 21", LOG_NIFTY, 0, with_byte(line_of(NEW_HEAD, 60), 21, 'x'), false},
      {"NIFTY new letter in number", LOG_NIFTY, 0, with_byte(line_of(NEW_HEAD, 60), 7, 'O'), false},
      {"NIFTY new bytes 15-19 free", LOG_NIFTY, 0, line_of("00012/00000 PXA!!!!!  ", 60), true},
      {"NIFTY new line in old layout", LOG_NIFTY, 1, line_of(NEW_HEAD, 60), false},
      {"NIFTY old", LOG_NIFTY, 1, line_of(OLD_HEAD, 39), true},
      {"NIFTY old 38 bytes", LOG_NIFTY, 1, line_of(OLD_HEAD, 38), false},
      {"NIFTY old free bytes 2, 6, 9", LOG_NIFTY, 1, line_of("12x/34y  #ABC01234  ", 50), true},
      {"NIFTY old letter in member digits", LOG_NIFTY, 1, with_byte(line_of(OLD_HEAD, 50), 15, 'A'),
       false},
      {"NIFTY old line in new layout", LOG_NIFTY, 0, line_of(OLD_HEAD, 50), false},
      {"ABC-NET", LOG_ABCNET, 0, line_of(ABC_HEAD, 36), true},
      {"ABC-NET 35 bytes end in the line feed", LOG_ABCNET, 0, line_of(ABC_HEAD, 35), false},
      {"ABC-NET 35 bytes at the end of the file", LOG_ABCNET, 0, ABC_HEAD, true},
      {"ABC-NET dashes and mixed", LOG_ABCNET, 0,
       line_of("00021  96-05/10 22:15:03 tanaka    ", 50), true},
      {"ABC-NET exactly 34 bytes", LOG_ABCNET, 0, line_of(ABC_HEAD, 34), false},
      {"ABC-NET bad time separator", LOG_ABCNET, 0, with_byte(line_of(ABC_HEAD, 50), 18, '.'),
       false},
      {"ABC-NET no space at 34", LOG_ABCNET, 0, with_byte(line_of(ABC_HEAD, 50), 34, 'x'), false},
      {"Awa-talk", LOG_AWATALK, 0, "Subject: hello\n", true},
      {"Awa-talk empty subject", LOG_AWATALK, 0, "Subject: \n", true},
      {"Awa-talk 9 bytes, no LF", LOG_AWATALK, 0, "Subject: ", true},
      {"Awa-talk without the space", LOG_AWATALK, 0, "Subject:hello\n", false},
      {"Awa-talk lower case", LOG_AWATALK, 0, "subject: hello\n", false},
      {"lyric 40 bytes", LOG_LYRIC, 0, line_of("~", 40), true},
      {"lyric 39 bytes", LOG_LYRIC, 0, line_of("~", 39), false},
      {"lyric ~ not first", LOG_LYRIC, 0, line_of(" ~", 60), false},
      {"no kind", LOG_NONE, 0, line_of("~", 300), false},
  };
  for (const Case& c : cases) EXPECT_EQ(test_line(c.kind, c.old_nifty, c.line), c.title) << c.what;
}

TEST(TitleRules, LengthEndsAtAZeroByte) {
  // A zero byte inside the line ends it: what follows is not counted.
  std::string nifty = line_of(NEW_HEAD, 60);
  // Byte 30 lies within the 39 bytes that may hold no zero, so the line fails although 60 bytes
  // are handed over.
  nifty[30] = '\0';
  EXPECT_FALSE(test_line(LOG_NIFTY, 0, nifty));
  EXPECT_FALSE(title_line_test(nifty.data(), nifty.size(), LOG_NIFTY, 0));
  std::string lyric = line_of("~", 60);
  // Byte 39 is the last of the 40 a lyric title needs free of zeros; with it put back, the same
  // line passes.
  lyric[39] = '\0';
  EXPECT_FALSE(title_line_test(lyric.data(), lyric.size(), LOG_LYRIC, 0));
  lyric[39] = 'x';
  EXPECT_TRUE(title_line_test(lyric.data(), lyric.size(), LOG_LYRIC, 0));
}

TEST(TitleRules, TestsLeaveTheLineWhole) {
  // The Awa-talk test once cut the line after "Subject: "; no test writes into it now.
  EXPECT_TRUE(test_line(LOG_AWATALK, 0, "Subject: hello\n"));
  EXPECT_STREQ(g_lineBuf, "Subject: hello\n");
}

TEST(TitleRules, AbcNetRegion) {
  // The order of the steps matters, as each starts in the state the one before it left. The
  // closing line's literal is split after \x07 because the "b" of "board" would otherwise be read
  // as another hex digit.
  struct Step {
    const char* line;
    bool tested, in_region_after;
  } steps[] = {
      {"00001  96/05/10 22:15:03 SUZUKI    outside\n", false, false},
      {"\x07 closing before any opening\n", false, false},
      {"\";r 1-\n", false, true},
      {"-NUM-  -R.DATE- -R.TIME- -SENDER-  -CONTENTS-\n", true, true},
      {"00002  96/05/10 22:15:03 SUZUKI    inside\n", true, true},
      {"\";r again\n", true, true},  // an opening line inside the region is tested
      {"\x07"
       "board >\n",
       false, false},
      {"00003  96/05/10 22:15:03 SUZUKI    outside again\n", false, false},
      {"\"x not an opening\n", false, false},
  };
  bool in_region = false;
  for (const Step& s : steps) {
    EXPECT_EQ(abcnet_region_step(s.line, std::strlen(s.line), &in_region), s.tested) << s.line;
    EXPECT_EQ(in_region, s.in_region_after) << s.line;
  }
}

// The "#" fill makes a missing terminating zero show up in the result, since the returned string
// runs to the first zero in dest. The line goes in by c_str(), so it too ends at its first zero
// byte.
std::string extract(int kind, int old_nifty, const std::string& line, bool short_form) {
  g_kind = kind;
  g_oldNifty = old_nifty;
  char dest[256];
  std::memset(dest, '#', sizeof dest);
  extract_title_text(open_log_rules(), line.c_str(), dest, short_form);
  return dest;
}

TEST(TitleRules, TitleTextPerKind) {
  const std::string star = "\x81\x99";
  const std::string kanji = SJ("件名");
  // Byte 80 holds the mark and the field covers bytes 81-158, so the expected text is all 78
  // bytes, with the tab and the trailing blanks kept. A line of 100 bytes leaves 100 - 81 = 19 of
  // them.
  std::string kz = line_of("", 239, ' ');
  kz[80] = '~';
  kz.replace(81, 6, "Hello\t");
  std::string kz_title = kz.substr(81, 78);
  // The limits are worked at the byte: 78 letters and a double-byte character give 78, because the
  // 79th byte would be only its first half. A lyric text can reach 80 bytes, two leading blanks
  // and 78 from the line.
  struct Case {
    const char* what;
    int kind, old_nifty;
    std::string line;
    bool short_form;
    std::string text;
  } cases[] = {
      {"KZ fixed field with a tab", LOG_KZ, 0, kz, false, kz_title},
      {"KZ short form changes nothing", LOG_KZ, 0, kz, true, kz_title},
      {"KZ line too short for the field", LOG_KZ, 0, std::string(100, 'a'), false,
       std::string(19, 'a')},
      {"NIFTY full", LOG_NIFTY, 0, NEW_HEAD + "Taro  " + kanji + "\n", false,
       NEW_HEAD + "Taro  " + kanji},
      {"NIFTY full at most 79", LOG_NIFTY, 0, std::string(100, 'n') + "\n", false,
       std::string(79, 'n')},
      {"NIFTY full keeps characters whole", LOG_NIFTY, 0, std::string(78, 'n') + kanji + "\n",
       false, std::string(78, 'n')},
      {"NIFTY new short", LOG_NIFTY, 0, NEW_HEAD + "Taro  " + kanji + "\n", true, "Taro  " + kanji},
      {"NIFTY old short", LOG_NIFTY, 1, OLD_HEAD + "Hanako " + kanji + "\n", true,
       "Hanako " + kanji},
      {"NIFTY short of a short line", LOG_NIFTY, 0, "00012/00000\n", true, ""},
      {"control byte ends the text", LOG_NIFTY, 0,
       NEW_HEAD + "ab\x1b"
                  "cd\n",
       true, "ab"},
      {"ABC-NET", LOG_ABCNET, 0, ABC_HEAD + kanji + "\n", true, ABC_HEAD + kanji},
      {"Awa-talk keeps Subject", LOG_AWATALK, 0, "Subject: " + kanji + "\n", false,
       "Subject: " + kanji},
      {"lyric", LOG_LYRIC, 0, "~" + kanji + "   words\n", false, "  " + kanji + "   words"},
      {"lyric with the star", LOG_LYRIC, 0, "~" + star + kanji + "\n", false, star + kanji},
      {"lyric at most 78 after ~", LOG_LYRIC, 0, "~" + std::string(100, 'l') + "\n", false,
       "  " + std::string(78, 'l')},
      {"lyric empty line", LOG_LYRIC, 0, "", false, "  "},
      {"lone first byte before the line feed", LOG_ABCNET, 0, "abc\x82\n", false, "abc"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(extract(c.kind, c.old_nifty, c.line, c.short_form), c.text) << c.what;
}

TEST(TitleRules, ShortNiftyTitleStaysInsideTheTextBuffer) {
  // 22 bytes of header and 488 bytes of double-byte text, shifted by one single byte so
  // that byte 255 of the text would be a first byte.
  std::string line = NEW_HEAD + "a";
  while (line.size() + 2 <= 510) line += "\x82\xA0";
  // The guard follows the text directly, so a write past byte 255 of the text changes a "#" there.
  struct Guarded {
    char text[256];
    char guard[64];
  } g;
  std::memset(&g, '#', sizeof g);
  g_kind = LOG_NIFTY;
  g_oldNifty = 0;
  extract_title_text(open_log_rules(), line.c_str(), g.text, true);
  // The search is bounded, so a missing zero gives 256 and the ASSERT stops the test before the
  // text is compared. The expected 255 bytes put the zero in the buffer's last place.
  size_t n = strnlen(g.text, sizeof g.text);
  ASSERT_LT(n, sizeof g.text);
  EXPECT_EQ(n, 255u);  // "a" and 127 characters
  EXPECT_EQ(std::string(g.guard, sizeof g.guard), std::string(64, '#'));
  EXPECT_EQ(std::string(g.text, n), line.substr(22, 255));
}

TEST(TitleRules, RandomLinesMatchTheRulesAsFirstWritten) {
  // The fixed seed gives the same lines on every run, so a reported kind and line number can be
  // reproduced.
  std::mt19937 rng(5);
  for (int kind = LOG_KZ; kind <= LOG_LYRIC; ++kind) {
    for (int old_nifty = 0; old_nifty <= (kind == LOG_NIFTY ? 1 : 0); ++old_nifty) {
      // Going through 40 positions with 256 values takes 10240 rounds, so 20000 cover every pair
      // at least once. Round 1234, for example, puts the value 30 at byte 34. Zero is among the
      // values, which brings in the zero-byte rule.
      for (int i = 0; i < 20000; ++i) {
        std::string line = title_line_of(kind, old_nifty, static_cast<unsigned>(rng() % 100000));
        // The line must hold at least 40 bytes, or the write below could fall outside it.
        line.resize(std::max<size_t>(line.size(), 40), 'z');
        // Each byte of the first 40 in turn takes every value.
        line[static_cast<size_t>(i) % 40] = static_cast<char>(i / 40 % 256);
        // One line in four gets a second changed byte anywhere in it, which is how positions from
        // 40 on, such as the KZ mark at byte 80, are altered too.
        if (rng() % 4 == 0) line[rng() % line.size()] = static_cast<char>(rng());
        // About one line in eight is cut to at most 59 bytes, on both sides of the 35, 39 and 40
        // byte limits; the min keeps a cut from lengthening a line. The line feed is added
        // afterwards, so even a line cut to nothing has one byte.
        line.resize(std::min<size_t>(line.size(), rng() % 8 == 0 ? rng() % 60 : line.size()));
        line += '\n';
        ASSERT_EQ(title_line_test(line.data(), line.size(), kind, old_nifty),
                  reference_title_rule(line, kind, old_nifty))
            << "kind " << kind << " line " << i;
      }
    }
  }
}

}  // namespace
