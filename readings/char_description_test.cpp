#include "readings/char_description.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "readings/kana_letters.h"
#include "readings/kanji_chars.h"
#include "tests/stock_voice.h"
#include "text/sjis.h"
#include "text/utf8.h"

namespace {

// A dictionary of a few kanji, so that what is said does not hang on the real files.
class FixedDictionary final : public KanjiDictionary {
 public:
  FixedDictionary() {
    kanji_[U'山'] = {{"サン", "セン"}, {"やま"}, 131, "やま", "やま", "やま"};
    kanji_[U'日'] = {{"ニチ", "ジツ"}, {"ひ", "び", "か"}, 1, "ほんじつ", "じつ", "ひ"};
    kanji_[U'駅'] = {{"エキ"}, {}, 724, "えきちょう", "えき", ""};
    kanji_[U'旭'] = {{"キョク"}, {"あさひ"}, 1417, "", "", ""};
    kanji_[U'畑'] = {{}, {"はた", "はたけ", "はたはた"}, 1306, "", "", ""};
    kanji_[U'丼'] = {{}, {}, 0, "", "", ""};
  }
  const KanjiInfo* find(char32_t c) const override {
    const auto it = kanji_.find(c);
    return it == kanji_.end() ? nullptr : &it->second;
  }

 private:
  std::map<char32_t, KanjiInfo> kanji_;
};

struct Case {
  char32_t c;
  const char* plain;
  const char* detail;
};

TEST(CharDescription, EachKindOfCharacter) {
  const Case cases[] = {
      // Kanji: a word and the kanji's part of it, else its readings.
      {U'山', "やま", "『やま』の『やま』"},
      {U'日', "ひ", "『ほんじつ』の『じつ』"},
      {U'駅', "えき", "『えきちょう』の『えき』"},
      {U'旭', "きょく", "おん キョク くん あさひ"},
      {U'畑', "はた", "くん はた はたけ"},  // the first two of each
      {U'丼', "かんじ", "かんじ ユニコード ヨン イー サン シー"},
      {0x9AD9, "かんじ", "かんじ ユニコード キュウ エー ディー キュウ"},  // 髙: not in kanjidic
      // Kana, with the small ones said as such (the voice says ぁ alone in English).
      {U'あ', "あ", "ひらがなの あ"},
      {U'ぁ', "ちいさい あ", "ひらがなの ちいさい あ"},
      {U'っ', "ちいさい つ", "ひらがなの ちいさい つ"},
      {U'ゐ', "ゐ", "ひらがなの ゐ"},
      {U'ア', "ア", "カタカナの ア"},
      {U'ヴ', "ヴ", "カタカナの ヴ"},
      {U'ヶ', "ちいさい ケ", "カタカナの ちいさい ケ"},
      {U'ㇰ', "ちいさい ク", "カタカナの ちいさい ク"},
      {U'ｱ', "ア", "はんかくカタカナの ア"},
      {U'ｧ', "ちいさい ア", "はんかくカタカナの ちいさい ア"},
      {U'ﾞ', "だくてん", "はんかくの だくてん"},
      {U'ｰ', "ちょうおん", "はんかくの ちょうおん"},
      {U'ー', "ちょうおん", "ちょうおん"},
      {U'々', "おどりじ", "おどりじ"},
      {U'ゝ', "ひらがなの おどりじ", "ひらがなの おどりじ"},
      // Letters and digits.
      {U'A', "エー", "おおもじの エー"},
      {U'a', "エー", "こもじの エー"},
      {U'Z', "ゼット", "おおもじの ゼット"},
      {U'Ａ', "エー", "ぜんかくの おおもじの エー"},
      {U'ｗ', "ダブリュー", "ぜんかくの こもじの ダブリュー"},
      {U'0', "ゼロ", "ゼロ"},
      {U'7', "ナナ", "ナナ"},
      {U'９', "キュウ", "ぜんかくの キュウ"},
      {U'α', "アルファ", "ギリシャもじの こもじの アルファ"},
      {U'Ω', "オメガ", "ギリシャもじの おおもじの オメガ"},
      {U'Д', "デー", "ロシアもじの おおもじの デー"},
      {U'ё', "ヨー", "ロシアもじの こもじの ヨー"},
      // Spaces and symbols.
      {U' ', "スペース", "スペース"},
      {U'　', "ぜんかくスペース", "ぜんかくスペース"},
      {U'、', "とうてん", "とうてん"},
      {U'。', "くてん", "くてん"},
      {U'・', "なかてん", "なかてん"},
      {U'「', "かぎかっこ", "かぎかっこ"},
      {U'」', "かぎかっことじ", "かぎかっことじ"},
      {U'｢', "かぎかっこ", "はんかくの かぎかっこ"},
      {U'(', "かっこ", "かっこ"},
      {U')', "かっことじ", "かっことじ"},
      {U'（', "かっこ", "ぜんかくの かっこ"},
      {U'@', "アットマーク", "アットマーク"},
      {U'＠', "アットマーク", "ぜんかくの アットマーク"},
      {U'#', "シャープ", "シャープ"},
      {U'～', "なみせん", "なみせん"},
      {U'￥', "えんマーク", "ぜんかくの えんマーク"},
      {U'※', "こめじるし", "こめじるし"},
      {U'─', "けいせん", "けいせん"},
      {U'╋', "けいせん", "けいせん"},
      {U'①', "まるイチ", "まるイチ"},
      {U'⑳', "まるニジュウ", "まるニジュウ"},
      {U'Ⅻ', "ローマすうじの ジュウニ", "ローマすうじの ジュウニ"},
      {U'㈱', "かぶしきがいしゃ", "かぶしきがいしゃ"},
      {U'〇', "まる", "まる"},
      {U'仝', "どうじょう", "どうじょう"},
      // Controls, and what has no name.
      {U'\t', "タブ", "タブ"},
      {0x01, "コントロール エー", "コントロール エー"},
      {0x1C, "コントロール バックスラッシュ", "コントロール バックスラッシュ"},
      {0x7F, "デリート", "デリート"},
      {0xE000, "がいじ", "がいじ ユニコード イー ゼロ ゼロ ゼロ"},
      {0xFFFD, "よめない もじ", "よめない もじ"},
      {UTF8_BROKEN, "よめない もじ", "よめない もじ"},
      {0x1F600, "ユニコード イチ エフ ロク ゼロ ゼロ", "ユニコード イチ エフ ロク ゼロ ゼロ"},
  };
  const FixedDictionary dictionary;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    EXPECT_EQ(described_char(c.c, false, &dictionary), c.plain);
    EXPECT_EQ(described_char(c.c, true, &dictionary), c.detail);
  }
}

TEST(CharDescription, KanjiWithoutDictionaryIsSilent) {
  EXPECT_EQ(described_char(U'山', false, nullptr), "");
  EXPECT_EQ(described_char(U'山', true, nullptr), "");
  EXPECT_EQ(described_char(U'あ', true, nullptr), "ひらがなの あ");
}

// Every character of CP932 (and its half-width katakana and ASCII).
std::vector<char32_t> cp932_chars() {
  std::vector<char32_t> out;
  const auto add = [&out](const std::string& sjis) {
    const std::string u = sjis_to_utf8(sjis);
    size_t pos = 0;
    const char32_t c = utf8_decode(u, &pos);
    if (c != 0xFFFD && c != UTF8_BROKEN) out.push_back(c);
  };
  for (int b = 0x20; b < 0xE0; ++b)
    if (b < 0x7F || b >= 0xA1) add(std::string(1, static_cast<char>(b)));
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead >= 0xA0 && lead < 0xE0) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail)
      if (trail != 0x7F) add({static_cast<char>(lead), static_cast<char>(trail)});
  }
  return out;
}

const KanjiDictionary* real_dictionary() {
  static const std::unique_ptr<KanjiDictionary> d = load_kanji_dictionary(nullptr);
  return d.get();
}

// What is said is kana, spaces and the brackets around a word alone: no kanji, no Latin
// letters, never the English word "space".
TEST(CharDescription, EveryCp932CharacterIsSaidInKana) {
  const KanjiDictionary* dictionary = real_dictionary();
  ASSERT_TRUE(dictionary);
  for (const char32_t c : cp932_chars()) {
    for (const bool detail : {false, true}) {
      const std::string said = described_char(c, detail, dictionary);
      std::string shown;
      utf8_append(shown, c);
      SCOPED_TRACE(shown + " " + said);
      EXPECT_FALSE(said.empty());
      size_t pos = 0;
      while (pos < said.size()) {
        const char32_t s = utf8_decode(said, &pos);
        const bool allowed =
            is_hiragana(s) || is_katakana(s) || s == U'ー' || s == U' ' || s == U'『' || s == U'』';
        ASSERT_TRUE(allowed);
      }
    }
  }
}

// Any value at all gives a short, valid text.
TEST(CharDescription, AnyValueGivesBoundedText) {
  const KanjiDictionary* dictionary = real_dictionary();
  std::vector<char32_t> values = {0, 0xD800, 0xDFFF, 0x10FFFF, 0x110000, 0x7FFFFFFF, UTF8_BROKEN};
  for (char32_t c = 0; c < 0x10000; ++c) values.push_back(c);
  for (char32_t c = 0x10000; c <= 0x10FFFF; c += 97) values.push_back(c);
  for (const char32_t c : values) {
    for (const bool detail : {false, true}) {
      const std::string said = described_char(c, detail, dictionary);
      ASSERT_LE(said.size(), 200u) << static_cast<unsigned>(c);
      size_t pos = 0;
      while (pos < said.size())
        ASSERT_NE(utf8_decode(said, &pos), UTF8_BROKEN) << static_cast<unsigned>(c);
    }
  }
}

// What the stock voice makes of it: Japanese throughout, never "Chinese letter" or a
// switch to English, for the kanji of the table and every other character of CP932.
TEST(CharDescription, StockVoiceSaysEveryDescriptionInJapanese) {
  const KanjiDictionary* dictionary = real_dictionary();
  ASSERT_TRUE(dictionary);
  std::vector<char32_t> chars;
  for (const char32_t c : std::u32string(U"山日会議室発言返信駅前田太郎東京都旭"))
    chars.push_back(c);
  // Every character but the kanji said from the dictionary (々 〆 〇 are named as symbols).
  for (const char32_t c : cp932_chars())
    if (!is_kanji(c) || !described_char(c, false, nullptr).empty()) chars.push_back(c);
  for (char32_t c = 0; c < 0x20; ++c) chars.push_back(c);
  chars.push_back(0x7F);
  chars.push_back(0x1F600);
  // Each text once.
  std::set<std::string> seen;
  std::vector<std::string> texts;
  for (const char32_t c : chars) {
    for (const bool detail : {false, true}) {
      const std::string said = described_char(c, detail, dictionary);
      EXPECT_EQ(said.find("space"), std::string::npos) << said;
      if (!said.empty() && seen.insert(said).second) texts.push_back(said);
    }
  }
  EXPECT_EQ(not_heard_in_japanese(texts), "");
}

}  // namespace
