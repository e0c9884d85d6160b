#include "screenkit/search_prompt.h"

#include <gtest/gtest.h>
#include <variant>

#include "tests/screen_fixture.h"

namespace {

// A step of typing: text as a terminal sends it, or a key.
using Typed = std::variant<std::string, KeyCode>;

void type_into(HeadlessConsole& console, const std::vector<Typed>& steps) {
  for (const Typed& t : steps) {
    if (const auto* text = std::get_if<std::string>(&t))
      console.add_text(*text);
    else
      console.add_keys({std::get<KeyCode>(t)});
  }
}

struct PromptCase {
  const char* name;
  std::vector<Typed> steps;
  PromptEnd end;
  std::string typed;  // UTF-8
};

TEST(SearchPrompt, EditingKeys) {
  const PromptCase cases[] = {
      {"plain", {std::string("abc"), KEY_RETURN}, PromptEnd::SEARCH, "abc"},
      {"backspace", {std::string("abc"), KEY_BACKSPACE, KEY_RETURN}, PromptEnd::SEARCH, "ab"},
      {"japanese, moved into",
       {std::string("あいう"), KEY_LEFT, KEY_LEFT, KEY_BACKSPACE, std::string("x"), KEY_RETURN},
       PromptEnd::SEARCH,
       "xいう"},
      {"home and end",
       {std::string("bc"), KEY_HOME, std::string("a"), KEY_HELP, std::string("d"), KEY_RETURN},
       PromptEnd::SEARCH,
       "abcd"},
      {"delete under the cursor",
       {std::string("abc"), KEY_HOME, KEY_DEL, KEY_RIGHT, KEY_DEL, KEY_RETURN},
       PromptEnd::SEARCH,
       "b"},
      {"right stops at the end",
       {std::string("a"), KEY_RIGHT, std::string("b"), KEY_RETURN},
       PromptEnd::SEARCH,
       "ab"},
      {"half-width kana and space", {std::string("ｶﾞ ｷ"), KEY_RETURN}, PromptEnd::SEARCH, "ｶﾞ ｷ"},
      {"escape", {std::string("abc"), KEY_ESC}, PromptEnd::CANCELLED, ""},
      {"empty", {KEY_RETURN}, PromptEnd::EMPTY, ""},
      {"emptied", {std::string("a"), KEY_BACKSPACE, KEY_RETURN}, PromptEnd::EMPTY, ""},
      {"function keys type nothing",
       {KEY_F1, KEY_F9, std::string("q"), KEY_RETURN},
       PromptEnd::SEARCH,
       "q"},
  };
  for (const PromptCase& c : cases) {
    ScreenFixture f;
    draw_main_screen();
    const std::string row_before = f.row(g_screenLines - 1);
    type_into(f.console(), c.steps);
    SearchTexts texts;
    SearchText text;
    std::string typed;
    EXPECT_EQ(ask_search_text(texts, SJ("検索:"), &text, &typed), c.end) << c.name;
    if (c.end == PromptEnd::CANCELLED) continue;
    EXPECT_EQ(typed, c.typed) << c.name;
    EXPECT_EQ(f.row(g_screenLines - 1), row_before) << c.name << ": the row comes back";
    if (c.end == PromptEnd::SEARCH) {
      EXPECT_EQ(text.sjis, utf8_to_sjis(c.typed)) << c.name;
      ASSERT_FALSE(texts.texts.empty());
      EXPECT_EQ(texts.texts.front(), c.typed) << c.name << ": remembered";
    }
  }
}

// The prompt shows the label and the text on the message row while it is typed.
TEST(SearchPrompt, ShowsTheTextOnTheMessageRow) {
  ScreenFixture f;
  draw_main_screen();
  SnapshotConsole shots(f.console());
  draw_main_screen();
  f.console().add_text("日本語");
  f.console().add_keys({KEY_RETURN});
  SearchTexts texts;
  SearchText text;
  ask_search_text(texts, SJ("検索:"), &text);
  bool shown = false;
  for (const std::string& shot : shots.snapshots())
    shown =
        shown || snapshot_row(shot, g_screenLines - 1).find("検索: 日本語") != std::string::npos;
  EXPECT_TRUE(shown);
}

// Characters typed at once (an input method's commit) are heard whole, once; ESC says the
// search was given up.
TEST(SearchPrompt, TextTypedAtOnceIsHeardWhole) {
  ScreenFixture f;
  const std::string speech = f.use_speech_log();
  draw_main_screen();
  f.console().add_text("日本語");
  f.console().add_keys({KEY_ESC});
  SearchTexts texts;
  SearchText text;
  EXPECT_EQ(ask_search_text(texts, SJ("検索:"), &text), PromptEnd::CANCELLED);
  EXPECT_EQ(spoken_texts(speech), (std::vector<std::string>{"検索:", "日本語", "検索取消"}));
}

// A character Shift-JIS has not is named on the result row, and nothing is remembered.
TEST(SearchPrompt, TextWithoutShiftJisFormIsRefused) {
  ScreenFixture f;
  draw_main_screen();
  f.console().add_text("a\xF0\x9F\x98\x80");
  f.console().add_keys({KEY_RETURN});
  SearchTexts texts;
  SearchText text;
  EXPECT_EQ(ask_search_text(texts, SJ("検索:"), &text), PromptEnd::REFUSED);
  EXPECT_EQ(sjis_to_utf8(shown_result()), "検索できない文字 U+1F600");
  EXPECT_TRUE(texts.texts.empty());
}

// ↑ steps back through the texts searched, ↓ forward again and below the newest to an
// empty text; they are kept in a file beside the history.
TEST(SearchPrompt, UpAndDownRecallTextsKeptInAFile) {
  ScreenFixture f;
  draw_main_screen();
  const std::string path = search_texts_path(f.dir().file("tnl_hist.dat"));
  EXPECT_EQ(path, f.dir().file("tnl_srch.dat"));
  SearchTexts texts = load_search_texts(path);
  remember_search_text(texts, "older");
  remember_search_text(texts, "新しい");
  EXPECT_EQ(load_search_texts(path).texts, (std::vector<std::string>{"新しい", "older"}));

  struct RecallCase {
    std::vector<KeyCode> keys;
    std::string typed;
  } cases[] = {
      {{KEY_UP, KEY_RETURN}, "新しい"},
      {{KEY_UP, KEY_UP, KEY_RETURN}, "older"},
      {{KEY_UP, KEY_UP, KEY_UP, KEY_DOWN, KEY_RETURN}, "新しい"},  // the third ↑ beeps
      {{KEY_UP, KEY_DOWN, KEY_RETURN}, ""},
  };
  for (const RecallCase& c : cases) {
    write_bytes(path, "\xE6\x96\xB0\xE3\x81\x97\xE3\x81\x84\r\nolder\r\n");  // 新しい, older
    SearchTexts t = load_search_texts(path);
    f.console().add_keys(c.keys);
    SearchText text;
    std::string typed;
    ask_search_text(t, SJ("検索:"), &text, &typed);
    EXPECT_EQ(typed, c.typed);
  }
  // "older" searched again is the newest, once.
  SearchTexts again = load_search_texts(path);
  remember_search_text(again, "older");
  EXPECT_EQ(load_search_texts(path).texts, (std::vector<std::string>{"older", "新しい"}));
}

}  // namespace

namespace {

// A texts file with control bytes, an overlong line, repeats and no final line end keeps
// only the texts that could have been typed, once each.
TEST(SearchTexts, BadLinesOfTheFileArePassedOver) {
  ScratchDir dir;
  const std::string path = dir.file("tnl_srch.dat");
  write_bytes(path,
              "one\r\n\x01"
              "bad\r\n" +
                  std::string(5000, 'x') + "\r\n\r\none\r\ntwo");
  EXPECT_EQ(load_search_texts(path).texts, (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(load_search_texts(dir.file("missing")).texts.empty());
  EXPECT_EQ(search_texts_path(""), "");
  EXPECT_EQ(search_texts_path("tnl_hist.dat"), "tnl_srch.dat");
}

}  // namespace
