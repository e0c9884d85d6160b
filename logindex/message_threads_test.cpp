/*
 * Feeds made-up title lines to a ThreadBuilder and checks the parent it returns for them, given as
 * the position of an earlier add or NO_PARENT. LOG_NIFTY titles are matched by the number they
 * refer to; the KZ, ABCNET and AWATALK ones by the subject left once the reply prefixes are off.
 * Since a builder answers from what it was given before, the order of the lines is part of each
 * case. Hand-written tables fix the edge cases, and generated logs are then compared with a slow
 * search that shares no code with the builder.
 */
#include "logindex/message_threads.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "text/sjis.h"

namespace {

// Title lines of each kind around a subject (UTF-8 here, Shift-JIS in the line).
std::string nifty_line(unsigned number, unsigned reference, const std::string& subject) {
  char head[64];
  // The remainder keeps a number within its five digits, so the columns after it stay in place.
  std::snprintf(head, sizeof head, "%05u/%05u PXA01234  ", number % 100000, reference % 100000);
  return head + utf8_to_sjis("山田　太郎    " + subject) + "\r\n";
}

// The older layout has three-digit numbers, which start again after 999: number 1000 is written as
// 000.
std::string old_nifty_line(unsigned number, unsigned reference, const std::string& subject) {
  char head[64];
  std::snprintf(head, sizeof head, "%03u/%03u   ABC01234  ", number % 1000, reference % 1000);
  return head + utf8_to_sjis("中村　修      " + subject) + "\n";
}

std::string subject_line(int kind, const std::string& subject) {
  const std::string sjis = utf8_to_sjis(subject);
  switch (kind) {
    case LOG_ABCNET: return "00021  96/05/10 22:15:03 SUZUKI    " + sjis + "\r\n";
    case LOG_AWATALK: return "Subject: " + sjis + "\n";
    default: {  // KZ: the title field at bytes 81-158, padded with blanks
      std::string line = "96/05/12 21:34 FSAMPLE/03 #00012 PXA01234 ";
      line.resize(80, ' ');
      line += '~';
      // Cut by sjis_prefix_length and not flatly at byte 78, where a two-byte character could be
      // split; a shorter subject is filled up with blanks by the resize below.
      std::string field = sjis.substr(0, sjis_prefix_length(sjis, 78));
      field.resize(78, ' ');
      line += field;
      line.resize(240, ' ');
      return line + "\r\n";
    }
  }
}

// One builder takes the whole list, so a parent in the result is an index into `lines`.
std::vector<uint32_t> parents_of(const LogRules& rules, const std::vector<std::string>& lines) {
  ThreadBuilder b(rules);
  std::vector<uint32_t> parents;
  for (const std::string& line : lines) parents.push_back(b.add(line));
  return parents;
}

constexpr uint32_t N = NO_PARENT;

TEST(MessageThreads, NiftyParentsByReferenceNumber) {
  struct Row {
    unsigned number, reference;
    uint32_t parent;
    const char* what;
  };
  // A parent is a row index, not a message number. Number 12 stands in rows 0 and 7: the reference
  // in row 6 comes before the second one and gives 0, the one in row 8 comes after it and gives 7.
  const std::vector<Row> rows = {
      {12, 0, N, "starts a thread"},
      {13, 12, 0, "answers 12"},
      {14, 13, 1, "answers 13"},
      {15, 99, N, "a number no message carries"},
      {16, 17, N, "a number only a later message carries"},
      {17, 17, N, "its own number"},
      {18, 12, 0, "a second answer to 12"},
      {12, 0, N, "12 again: a second room"},
      {19, 12, 7, "the nearest earlier 12"},
      {20, 16, 4, "answers the message that pointed forward"},
  };
  std::vector<std::string> lines;
  for (const Row& r : rows) lines.push_back(nifty_line(r.number, r.reference, "話題"));
  const std::vector<uint32_t> parents = parents_of(LogRules{.kind = LOG_NIFTY}, lines);
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(parents[i], rows[i].parent) << rows[i].what;
}

TEST(MessageThreads, OldNiftyNumbersThatWrap) {
  const std::vector<std::string> lines = {
      old_nifty_line(998, 0, "a"), old_nifty_line(999, 998, "Re:a"),
      old_nifty_line(0, 0, "b"),    // the numbers wrap
      old_nifty_line(1, 999, "c"),  // answers a message from before the wrap
      old_nifty_line(2, 1, "d"),
  };
  // The reference 999 of the fourth line leads to index 1 although its own number, 1, is smaller:
  // nearness is judged by position in the log, not by comparing numbers.
  EXPECT_EQ(parents_of(LogRules{.kind = LOG_NIFTY, .old_nifty = 1}, lines),
            (std::vector<uint32_t>{N, 0, N, 1, 3}));
}

TEST(MessageThreads, ReplyPrefixesOfEveryForm) {
  struct Case {
    const char* subject;
    const char* base;  // what is left, "" for no prefix at all
  } cases[] = {
      {"Re:話題", "話題"},
      {"RE: 話題", "話題"},
      {"re:話題", "話題"},
      {"Re^2:話題", "話題"},
      {"Re[12]: 話題", "話題"},
      {"Re(3):話題", "話題"},
      {"Ｒｅ：話題", "話題"},
      {"ＲＥ＾２：話題", "話題"},
      {"Ｒｅ［２］：　話題", "話題"},
      {"  Re: Re^2: Re:話題", "話題"},
      {"Re:Ｒｅ：　Re[2]:話題", "話題"},
      {"Re 話題", ""},
      {"Re^:話題", ""},
      {"Re[2:話題", ""},
      {"Reply:話題", ""},
      {"話題 Re:", ""},
      {"Are:話題", ""},
  };
  for (const Case& c : cases) {
    const std::string s = utf8_to_sjis(c.subject);
    const size_t end = reply_prefixes_end(s);
    // `end` is a byte offset into the Shift-JIS text, past the whole run of prefixes. An empty
    // `base` stands for the subject unchanged, so a malformed prefix such as "Re[2:" must not be
    // taken off in part.
    EXPECT_EQ(sjis_to_utf8(s.substr(end)), *c.base ? c.base : c.subject) << c.subject;
  }
  // A trail byte that looks like a letter is never read as one: 82h 71h is "Ｒ", but
  // inside a pair it is no prefix.
  EXPECT_EQ(reply_prefixes_end(std::string("\x88\x82\x71\x82\x85\x81\x46", 7)), 0u);
}

TEST(MessageThreads, SubjectParentsOfEachKind) {
  struct Row {
    const char* subject;
    uint32_t parent;
    const char* what;
  };
  const std::vector<Row> rows = {
      {"春の写真展", N, "starts a thread"},
      {"Re:春の写真展", 0, "answers it"},
      {"Re^2: 春の写真展", 1, "the nearest earlier, a reply itself"},
      {"RE:まだ誰も書いていない件", N, "no earlier message with the subject"},
      {"春の写真展  ", N, "the same subject without a prefix starts nothing new"},
      {"Ｒｅ：春の写真展", 4, "full-width, answers the nearest one"},
      {"Re:", N, "an empty subject answers nothing"},
      {"Re:", N, "nor does a second one"},
      {"Re[2]:Re: 　車を出せます", N, "a later subject is no parent"},
      {"車を出せます", N, "the later one"},
      {"Re:車を出せます", 9, "now it has one"},
      {"Re:春の写真展Re:", N, "a prefix at the end belongs to the subject"},
  };
  // The same rows must give the same parents wherever a kind keeps its subject. A KZ field is
  // padded with blanks, so the blanks at the end of row 4 must not count; row 5 finds it as its
  // parent.
  for (int kind : {LOG_KZ, LOG_ABCNET, LOG_AWATALK}) {
    std::vector<std::string> lines;
    for (const Row& r : rows) lines.push_back(subject_line(kind, r.subject));
    const std::vector<uint32_t> parents = parents_of(LogRules{.kind = kind}, lines);
    for (size_t i = 0; i < rows.size(); ++i)
      EXPECT_EQ(parents[i], rows[i].parent) << "kind " << kind << ": " << rows[i].what;
  }
}

// The second line repeats the first, prefix included, which in a kind threaded by subject would
// give parent 0.
TEST(MessageThreads, LyricFilesHaveNoThreads) {
  ThreadBuilder b(LogRules{.kind = LOG_LYRIC});
  EXPECT_EQ(b.add("~Re:song\n"), N);
  EXPECT_EQ(b.add("~Re:song\n"), N);
}

// The rule as plainly as it can be said: a walk back over every earlier title, with the
// prefixes taken off by a regular expression on the UTF-8 subject.
std::string plain_base(const std::string& utf8, bool* had_prefix) {
  // The blanks before a prefix are inside the repeated group, so one match covers a whole run:
  // "re:Re:旅" matches 6 bytes.
  static const std::regex prefix(
      "^(( |　)*(R|r|Ｒ|ｒ)(E|e|Ｅ|ｅ)"
      "(((\\^|＾)([0-9]|[０-９])+)|((\\[|［)([0-9]|[０-９])+(\\]|］))|"
      "((\\(|（)([0-9]|[０-９])+(\\)|）)))?(:|：))+");
  std::smatch m;
  *had_prefix = std::regex_search(utf8, m, prefix);
  std::string rest = *had_prefix ? utf8.substr(static_cast<size_t>(m.length(0))) : utf8;
  // Trims the ends but keeps blanks inside, as in "紅葉 の季節". It also removes the blank after the
  // last prefix: "RE: 旅" loses 3 bytes above and its blank here.
  static const std::regex blanks("^( |　)+|( |　)+$");
  return std::regex_replace(rest, blanks, "");
}

TEST(MessageThreads, GeneratedLogsAgreeWithTheWalkBack) {
  const std::vector<std::string> forms = {"",        "Re:",    "RE: ",       "Re^2:",  "Ｒｅ：",
                                          "Re[3]: ", "re:Re:", "ＲＥ＾２：", " Re:　", "Re"};
  // Blanks at the end of either width, and a last character whose trail byte is 40h.
  const std::vector<std::string> words = {"旅",          "夏の北海道", "車",   "",        "Re",
                                          "紅葉 の季節", "写真展　",   "ポァ", "カメラ ", "ァ　"};
  for (unsigned seed = 1; seed <= 4; ++seed) {
    std::mt19937 rng(seed);
    std::vector<std::string> subjects;
    std::vector<std::string> lines;
    std::vector<unsigned> numbers, references;
    for (int i = 0; i < 400; ++i) {
      subjects.push_back(forms[rng() % forms.size()] + words[rng() % words.size()]);
      // With 60 numbers for 400 messages, most references have several candidates, which tests the
      // choice of the nearest.
      numbers.push_back(static_cast<unsigned>(rng() % 60));
      // A third or so are forced to 0, no reference; 60 to 69 are numbers that no message has.
      references.push_back(rng() % 3 == 0 ? 0u : static_cast<unsigned>(rng() % 70));
    }
    // Nifty titles carry the same subjects, yet the search below ignores them for that kind, so a
    // reply prefix that influenced a Nifty parent would show up.
    for (int kind : {LOG_AWATALK, LOG_NIFTY}) {
      lines.clear();
      for (size_t i = 0; i < subjects.size(); ++i)
        lines.push_back(kind == LOG_NIFTY ? nifty_line(numbers[i], references[i], subjects[i])
                                          : subject_line(kind, subjects[i]));
      const std::vector<uint32_t> parents = parents_of(LogRules{.kind = kind}, lines);
      // Guards against an empty agreement, where nearly every title has no parent on both sides.
      EXPECT_GT(std::count_if(parents.begin(), parents.end(), [](uint32_t p) { return p != N; }),
                100);
      for (size_t i = 0; i < subjects.size(); ++i) {
        uint32_t expected = N;
        bool had = false;
        const std::string base = plain_base(subjects[i], &had);
        // Runs from i - 1 down to 0 and stops at the first match, the nearest earlier title; for i
        // = 0 the body is not entered.
        for (size_t j = i; j-- > 0 && expected == N;) {
          bool other_had = false;
          const bool match =
              kind == LOG_NIFTY
                  ? references[i] != 0 && references[i] != numbers[i] && numbers[j] == references[i]
                  : had && !base.empty() && plain_base(subjects[j], &other_had) == base;
          if (match) expected = static_cast<uint32_t>(j);
        }
        ASSERT_EQ(parents[i], expected)
            << "kind " << kind << " seed " << seed << " title " << i << ": " << subjects[i];
      }
    }
  }
}

TEST(MessageThreads, DepthsFollowTheParents) {
  // A depth is the parent's plus one: index 6 has parent 2, whose depth is 2, so it gets 3.
  EXPECT_EQ(thread_depths({N, 0, 1, N, 3, 1, 2}), (std::vector<uint32_t>{0, 1, 2, 0, 1, 2, 3}));
  EXPECT_TRUE(thread_depths({}).empty());
}

TEST(MessageThreads, LongAndBrokenTitleLinesGiveBoundedAnswers) {
  for (int kind : {LOG_KZ, LOG_NIFTY, LOG_ABCNET, LOG_AWATALK}) {
    ThreadBuilder b(LogRules{.kind = kind});
    EXPECT_EQ(b.add(""), N);
    EXPECT_EQ(b.add(std::string(510, '\x82')), N);
    EXPECT_EQ(b.add(std::string(510, '\0')), N);
    EXPECT_EQ(b.add_unreadable(), N);
    std::string many;
    for (int k = 0; k < 20; ++k) many += "Re:";
    EXPECT_EQ(b.add(subject_line(kind, "x")), N);
    // The four odd titles above take indexes 0 to 3, the unreadable one included, so the plain "x"
    // is 4. For LOG_NIFTY, subject_line falls to its KZ layout, and the prefixes must lead to no
    // parent.
    EXPECT_EQ(b.add(subject_line(kind, many + "x")), kind == LOG_NIFTY ? N : 4u);
  }
}

}  // namespace
