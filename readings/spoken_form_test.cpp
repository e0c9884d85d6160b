#include "readings/spoken_form.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "readings/kanji_chars.h"
#include "readings/letter_names.h"
#include "readings/symbols.h"
#include "tests/stock_voice.h"
#include "text/utf8.h"

namespace {

struct Case {
  const char* in;
  const char* out;
};

constexpr Case CASES[] = {
    // Dates, with a real month and day, in any of the written forms.
    {"96/05/10", "96年5月10日"},
    {"96-05-11", "96年5月11日"},
    {"1996/5/10", "1996年5月10日"},
    {"1996-05-10", "1996年5月10日"},
    {"９６／０５／１０", "96年5月10日"},
    {"96/05/10(金)", "96年5月10日 金"},
    {"送信 96/05/10 22:15", "送信 96年5月10日 22時15分"},
    // Not dates: no piece of a longer written number is taken.
    {"1234/56/78", "1234スラッシュ56スラッシュ78"},
    {"96/13/10", "96スラッシュ13スラッシュ10"},
    {"96/05/32", "96スラッシュ05スラッシュ32"},
    {"96/05/10/3", "96スラッシュ05スラッシュ10スラッシュ3"},
    {"123/05/10", "123スラッシュ05スラッシュ10"},
    {"96/05-12", "96年5月12日"},
    {"96-05/12", "96 05スラッシュ12"},
    // Times.
    {"22:15", "22時15分"},
    {"22:15:03", "22時15分3秒"},
    {"09:05", "9時5分"},
    {"22:00", "22時"},
    {"22:00:07", "22時0分7秒"},
    {"25:30", "25時30分"},
    {"１２：３４", "12時34分"},
    {"30:00", "30 00"},
    {"12:345", "12 345"},
    {"12:34:56:78", "12 34 56 78"},
    // Numbers.
    {"00021", "21"},
    // A message's number and the one it answers.
    {"00012/00000", "12 スラッシュ 0"},
    {"00013/00012 QZB04521", "13 スラッシュ 12 QZB04521"},
    {"101/000", "101 スラッシュ 0"},
    {"12/34", "12スラッシュ34"},
    {"0012/0034/0056", "0012スラッシュ0034スラッシュ0056"},
    {"A00012/00000", "A00012スラッシュ00000"},
    {"00000", "0"},
    {"[00021] 件名", "21 件名"},
    {"0120-123-456", "0120 123 456"},
    {"03-1234-5678", "03 1234 5678"},
    {"A0012", "A0012"},
    {"3.14", "3.14"},
    {"3.014", "3.014"},
    {"3．14", "3.14"},
    {"1,000,000円", "1000000円"},
    {"1,234.5", "1234.5"},
    {"1,2,3", "1、2、3"},
    {"1,0000", "1、0000"},
    {"-5度", "マイナス5度"},
    {"PC-9801", "PC 9801"},
    {"1～3", "1から3"},
    {"1 ～ 3", "1 から 3"},
    {"東京～大阪", "東京 から 大阪"},
    {"10:00～12:00", "10時 から12時"},
    {"¥1,000", "1000えん"},
    {"\\100", "100えん"},
    {"100￥", "100えん"},
    {"$5", "5ドル"},
    {"50%", "50パーセント"},
    {"1×2", "1かける2"},
    {"2*3", "2かける3"},
    {"1+1=2", "1プラス1イコール2"},
    // Symbols.
    {"あ@あ", "あ アットマーク あ"},
    {"info@nifty.ne.jp", "info アットマーク nifty ドット ne ドット jp"},
    {"readme.txt", "readme ドット txt"},
    {"C:\\DOS", "C：えんマーク DOS"},
    {"#1", "シャープ1"},
    {"C++", "C プラス プラス"},
    {"※注意", "こめじるし 注意"},
    {"★新製品", "ほし 新製品"},
    {"○×", "まる ばつ"},
    {"①②", "まる1 まる2"},
    {"Ⅱ世", "2 世"},
    {"㈱ニフティ", "かぶしきがいしゃ ニフティ"},
    {"β版", "ベータ 版"},
    {"Υυ", "ユプシロン ユプシロン"},
    {"(´Д`)", "デー"},
    {"Ёж", "ヨー ジェー"},
    {"Hello!", "Hello！"},
    {"えっ?", "えっ？"},
    {"あ.あいう", "あ。あいう"},
    {"はい、そうです。", "はい、そうです。"},
    {"はい、、、そう", "はい、そう"},
    {"「かぎ」と（かっこ）", "かぎ と かっこ"},
    {"【重要】お知らせ", "重要 お知らせ"},
    {"パソコン・ネットワーク", "パソコン ネットワーク"},
    {"it's", "it's"},
    {"すご～い", "すごーい"},
    {"あーーーー", "あー"},
    {"PCユーザー", "PC ユーザー"},
    {"ユーザーPC", "ユーザー PC"},
    // Kana and letters in their read form.
    {"ｶﾞｷﾞﾊﾟｳﾞ", "ガギパヴ"},
    {"ﾍﾟ-ｼﾞ", "ページ"},
    {"ﾍﾟｰｼﾞ", "ページ"},
    {"ﾃﾞｰﾀ－ﾍﾞｰｽ", "データーベース"},
    {"ｺﾝﾆﾁﾊ｡", "コンニチハ。"},
    {"ｱﾞ", "ア"},
    {"ＰＣ９８０１", "PC9801"},
    {"いすゞ", "いすず"},
    {"ハヽ", "ハハ"},
    {"か゛", "が"},
    {"ﾞ", ""},
    // Quote marks at the start of a line.
    {"> はい", "引用 はい"},
    {"  > > 二重", "引用 二重"},
    {">>1", "引用 1"},
    {"＞ はい", "引用 はい"},
    {"｜はい", "引用 はい"},
    {"> > > >", "引用"},
    {"はい\n> いいえ", "はい 引用 いいえ"},
    {"a > b", "a b"},
    {"|-----|-----|", "線"},
    // Lines and decoration.
    {"━━━━━━━━", "線"},
    {"-----", "線"},
    {"=====", "線"},
    {"＊＊＊＊", "線"},
    {"＊＊＊", ""},
    {"- - - -", "線"},
    {"┏━━━━┓", "線"},
    {"━━ 題名 ━━━━", "題名 線"},
    {"あ ＝＝＝＝ い", "あ 線 い"},
    {"～～～～", "線"},
    {"ーーーー", "線"},
    {"a -- b", "a、b"},
    {"それは・・・・", "それは、"},
    {"・・・・・・・・", "線"},
    {"Hello...", "Hello、"},
    // Cleaning.
    {"", ""},
    {"a\tb", "a b"},
    {"a\x01z", "a z"},
    {"a\xff"
     "b",
     "ab"},
    {"a\xe3\x81"
     "b",
     "ab"},
    {"全角　スペース", "全角 スペース"},
    {"  前後  ", "前後"},
    {"a\u200Bb", "ab"},
};

TEST(SpokenForm, Forms) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(spoken_form(c.in), c.out);
  }
}

bool valid_utf8(const std::string& s) {
  for (size_t pos = 0; pos < s.size();)
    if (utf8_decode(s, &pos) == UTF8_BROKEN) return false;
  return true;
}

bool has_latin(const std::string& s) {
  for (const char c : s)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return false;
}

std::string utf8_of(char32_t c) {
  std::string s;
  utf8_append(s, c);
  return s;
}

// Texts that hold each symbol of the table, alone and in the context of its context words.
std::vector<std::string> symbol_samples(const Symbol& e) {
  const std::string sym = utf8_of(e.code);
  std::vector<std::string> samples = {"あ" + sym + "あ", sym};
  if (e.use & (SYMBOL_BETWEEN_NUMBERS | SYMBOL_RANGE)) samples.push_back("1" + sym + "2");
  if (e.use & (SYMBOL_CURRENCY | SYMBOL_SIGN)) samples.push_back(sym + "5");
  return samples;
}

// What the stock voice makes of every symbol's spoken form, and of every form above that
// holds no Latin letters: Japanese phonemes, no switch to English, no "Chinese letter".
TEST(SpokenForm, StockVoiceStaysJapanese) {
  if (!stock_voice_available()) GTEST_SKIP() << "espeak-ng is not installed";
  std::vector<std::string> spoken;
  for (const Symbol& e : symbols()) {
    if (e.use & SYMBOL_ALONE_ONLY) continue;
    for (const std::string& sample : symbol_samples(e)) {
      const std::string s = spoken_form(sample);
      if (!s.empty() && !holds_kanji(s)) spoken.push_back(s);
    }
    if (!e.context_words.empty()) spoken.push_back("あ " + e.context_words + " あ");
  }
  for (const Case& c : CASES)
    if (*c.out && !holds_kanji(c.out) && !has_latin(c.out)) spoken.push_back(c.out);
  // The Greek and Cyrillic letters, said by their names.
  for (char32_t c = 0x0391; c <= 0x044F; ++c)
    if (letter_name(c).name) spoken.push_back(spoken_form("あ" + utf8_of(c) + "あ"));
  // The check sees what the table is for: the voice says a bare @ in English.
  ASSERT_FALSE(heard_in_japanese(stock_voice_phonemes("あ@あ")));
  EXPECT_EQ(not_heard_in_japanese(spoken), "");
}

void expect_bounded(const std::string& in) {
  const std::string out = spoken_form(in);
  EXPECT_TRUE(valid_utf8(out));
  EXPECT_LE(out.size(), in.size() * SPOKEN_FORM_GROWTH);
  for (const char c : out) EXPECT_GE(static_cast<unsigned char>(c), 0x20u);
}

TEST(SpokenForm, EverySymbolWithinTheBound) {
  for (const Symbol& e : symbols()) {
    SCOPED_TRACE(utf8_of(e.code));
    for (const std::string& sample : symbol_samples(e)) expect_bounded(sample);
    expect_bounded("a" + utf8_of(e.code) + "a");
  }
}

TEST(SpokenForm, AnyBytesGiveBoundedValidText) {
  std::mt19937 random(20240611);
  // Random bytes, and random characters of the kinds the rules look at.
  std::vector<std::string> pieces = {
      "0", "9",  "/",  "-",  ":",  ".",  ",", " ",  "\n",       ">",    "ｶ",    "ﾞ",
      "ｰ", "あ", "ゝ", "ー", "～", "￥", "a", "漢", "\xe3\x81", "\xff", "\x80", "\xf4\x90\x80\x80"};
  for (const Symbol& e : symbols()) pieces.push_back(utf8_of(e.code));
  for (int round = 0; round < 2000; ++round) {
    std::string bytes, chars;
    const int length = static_cast<int>(random() % 200);
    for (int k = 0; k < length; ++k) {
      bytes += static_cast<char>(random() & 0xFF);
      chars += pieces[random() % pieces.size()];
    }
    expect_bounded(bytes);
    expect_bounded(chars);
  }
  // 64 KiB texts of one kind each.
  const std::vector<std::string> units = {"@",  "a@",     "\xff",      "\xe3\x81", "> ", "- ",
                                          "ﾊﾟ", "00021 ", "96/05/10 ", "・",       "あ", "1,000"};
  for (const std::string& unit : units) {
    SCOPED_TRACE(unit);
    std::string big;
    while (big.size() < 65536) big += unit;
    expect_bounded(big);
  }
}

}  // namespace
