#include "readings/kanji_dictionary.h"

#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "readings/kana_letters.h"
#include "tests/test_support.h"
#include "text/utf8.h"

namespace {

// The fixtures are written here in UTF-8 and stored in EUC-JP, as Debian's files are.
std::string euc_jp(const std::string& utf8) {
  const iconv_t cd = iconv_open("EUC-JP", "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string out(utf8.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  char* dst = out.data();
  size_t room = out.size();
  EXPECT_NE(iconv(cd, &in, &in_left, &dst, &room), static_cast<size_t>(-1)) << utf8;
  iconv_close(cd);
  out.resize(out.size() - room);
  return out;
}

// A kanjidic line for `kanji` (UTF-8) with the fields that follow its codes.
std::string kanjidic_line(const std::string& kanji, const std::string& fields) {
  const std::string euc = euc_jp(kanji);
  size_t pos = 0;
  const char32_t code = utf8_decode(kanji, &pos);
  char codes[32];
  snprintf(codes, sizeof codes, " %02X%02X U%x ", static_cast<unsigned char>(euc[0]) & 0x7Fu,
           static_cast<unsigned char>(euc[1]) & 0x7Fu, static_cast<unsigned>(code));
  return kanji + codes + fields + "\n";
}

char32_t first_char(const std::string& utf8) {
  size_t pos = 0;
  return utf8_decode(utf8, &pos);
}

const KanjiDictionary& real_dictionary() {
  static const std::unique_ptr<KanjiDictionary> dictionary = [] {
    std::string error;
    auto d = load_kanji_dictionary(&error);
    EXPECT_TRUE(d) << error;
    return d;
  }();
  return *dictionary;
}

bool all_kana(const std::string& utf8, bool (*kind)(char32_t)) {
  size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t c = utf8_decode(utf8, &pos);
    if (!kind(c) && c != U'ー') return false;
  }
  return !utf8.empty();
}

struct WordCase {
  const char* kanji;
  const char* word;
  const char* part;
};

// The words chosen from the real files.
TEST(KanjiDictionary, RealFilesGiveWordsThatTellKanjiApart) {
  const WordCase cases[] = {
      {"山", "やま", "やま"},        // the kanji alone, by its kun reading
      {"東", "ひがし", "ひがし"},    //
      {"前", "まえ", "まえ"},        //
      {"返", "へんじ", "へん"},      // a compound, split by on readings
      {"言", "はつげん", "げん"},    //
      {"駅", "えきちょう", "えき"},  //
      {"議", "ぎかい", "ぎ"},        //
      {"発", "しゅっぱつ", "ぱつ"},  // っ and ぱ: 出 しゅつ, 発 はつ
      {"橋", "しんばし", "ばし"},    // はし alone sounds like 箸 and 端
      {"日", "ほんじつ", "じつ"},    // ひ alone sounds like 火
  };
  const KanjiDictionary& d = real_dictionary();
  for (const WordCase& c : cases) {
    SCOPED_TRACE(c.kanji);
    const KanjiInfo* k = d.find(first_char(c.kanji));
    ASSERT_TRUE(k);
    EXPECT_EQ(k->word, c.word);
    EXPECT_EQ(k->part, c.part);
  }
}

TEST(KanjiDictionary, RealFilesGiveReadingsAndRanks) {
  const KanjiDictionary& d = real_dictionary();
  const KanjiInfo* kai = d.find(U'会');
  ASSERT_TRUE(kai);
  EXPECT_EQ(kai->on, (std::vector<std::string>{"カイ", "エ"}));
  // Okurigana marks dropped, name readings (after T1) left out.
  EXPECT_EQ(kai->kun, (std::vector<std::string>{"あう", "あわせる", "あつまる"}));
  EXPECT_EQ(kai->frequency, 4);
  EXPECT_EQ(kai->alone, "");

  const KanjiInfo* hi = d.find(U'日');
  ASSERT_TRUE(hi);
  EXPECT_EQ(hi->frequency, 1);
  EXPECT_EQ(hi->alone, "ひ");
  // -び and -か are kept once each, without their marks.
  EXPECT_EQ(hi->kun, (std::vector<std::string>{"ひ", "び", "か"}));

  // A kanji of names has readings and no common word.
  const KanjiInfo* asahi = d.find(U'旭');
  ASSERT_TRUE(asahi);
  EXPECT_EQ(asahi->on, (std::vector<std::string>{"キョク"}));
  EXPECT_EQ(asahi->kun, (std::vector<std::string>{"あさひ"}));
  EXPECT_EQ(asahi->word, "");
  EXPECT_EQ(asahi->part, "");

  EXPECT_EQ(d.find(U'a'), nullptr);
  EXPECT_EQ(d.find(U'あ'), nullptr);
  EXPECT_EQ(d.find(0x9AD9), nullptr);  // 髙, an IBM kanji that JIS X 0208 lacks
}

// Over every kanji of the real files: readings in their kana, and a word whose reading
// holds the kanji's part.
TEST(KanjiDictionary, EveryKanjiIsWellFormed) {
  const KanjiDictionary& d = real_dictionary();
  int kanji = 0;
  int with_word = 0;
  for (char32_t c = 0x4E00; c <= 0x9FFF; ++c) {
    const KanjiInfo* k = d.find(c);
    if (!k) continue;
    ++kanji;
    std::string shown;
    utf8_append(shown, c);
    SCOPED_TRACE(shown);
    for (const std::string& on : k->on) EXPECT_TRUE(all_kana(on, is_katakana)) << on;
    for (const std::string& kun : k->kun) EXPECT_TRUE(all_kana(kun, is_hiragana)) << kun;
    EXPECT_GE(k->frequency, 0);
    EXPECT_LE(k->frequency, 2501);
    if (k->word.empty()) {
      EXPECT_EQ(k->part, "");
      continue;
    }
    ++with_word;
    EXPECT_TRUE(all_kana(k->word, is_hiragana)) << k->word;
    EXPECT_TRUE(all_kana(k->part, is_hiragana)) << k->part;
    EXPECT_NE(k->word.find(k->part), std::string::npos) << k->word << " " << k->part;
    if (!k->alone.empty()) {
      EXPECT_NE(std::find(k->kun.begin(), k->kun.end(), k->alone), k->kun.end());
    }
  }
  EXPECT_GT(kanji, 6000);
  EXPECT_GT(with_word, 2000);
}

TEST(KanjiDictionary, SameChoiceOnEveryLoad) {
  std::string error;
  const auto again = load_kanji_dictionary(&error);
  ASSERT_TRUE(again) << error;
  const KanjiDictionary& first = real_dictionary();
  for (char32_t c = 0x4E00; c <= 0x9FFF; ++c) {
    const KanjiInfo* a = first.find(c);
    const KanjiInfo* b = again->find(c);
    ASSERT_EQ(a == nullptr, b == nullptr);
    if (!a) continue;
    ASSERT_EQ(a->word, b->word);
    ASSERT_EQ(a->part, b->part);
  }
}

TEST(KanjiDictionary, MissingDirectoryGivesReason) {
  ScratchDir dir;
  std::string error;
  EXPECT_EQ(load_kanji_dictionary(&error, dir.file("none")), nullptr);
  EXPECT_NE(error.find(dir.file("none") + "/kanjidic"), std::string::npos) << error;
  EXPECT_NE(error.find("kanjidic package"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
  // A null `error` is allowed.
  EXPECT_EQ(load_kanji_dictionary(nullptr, dir.file("none")), nullptr);
}

TEST(KanjiDictionary, KanjidicThatIsNoFileOrHoldsNoKanjiGivesReason) {
  ScratchDir dir;
  ASSERT_EQ(mkdir(dir.file("kanjidic").c_str(), 0700), 0);
  std::string error;
  EXPECT_EQ(load_kanji_dictionary(&error, dir.path()), nullptr);
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;

  ScratchDir junk;
  write_bytes(junk.file("kanjidic"), "# only a comment\nnot a line of kanji\n");
  EXPECT_EQ(load_kanji_dictionary(&error, junk.path()), nullptr);
  EXPECT_NE(error.find("no kanji"), std::string::npos) << error;

  ScratchDir empty;
  write_bytes(empty.file("kanjidic"), "");
  EXPECT_EQ(load_kanji_dictionary(&error, empty.path()), nullptr);
}

// The choice of words, on small files of our own.
TEST(KanjiDictionary, WordsAreChosenByTheirSoundAndTheOtherKanji) {
  ScratchDir dir;
  const std::string kanjidic =
      "# fixture\n" + kanjidic_line("山", "G1 F131 サン やま T1 やの {mountain}") +
      kanjidic_line("会", "G2 F4 カイ エ あ.う T1 あい {meet}") +
      kanjidic_line("議", "G4 F25 ギ {debate}") + kanjidic_line("国", "G2 F3 コク くに {country}") +
      kanjidic_line("橋", "G3 F553 キョウ はし {bridge}") +
      kanjidic_line("端", "G7 F960 タン はし {edge}") +
      kanjidic_line("鉄", "G3 F526 テツ くろがね {iron}") +
      kanjidic_line("本", "G1 F10 ホン もと {book}") +
      kanjidic_line("棚", "F1714 ホウ たな {shelf}") +
      kanjidic_line("一", "G1 F2 イチ イツ ひと- ひと.つ {one}") +
      kanjidic_line("出", "G1 F13 シュツ スイ で.る だ.す {exit}") +
      kanjidic_line("発", "G3 F32 ハツ ホツ た.つ {departure}") +
      kanjidic_line("日", "G1 F1 ニチ ジツ ひ -び -か T1 に {day}") +
      kanjidic_line("見", "G1 F22 ケン み.る {see}") + kanjidic_line("渦", "カ うず {whirlpool}");
  const std::string edict =
      "　？？？ /EDICT fixture/\n"
      "山 [やま] /(n) mountain/(P)/\n"
      "山 [さん] /(suf) Mt./\n"
      "会議 [かいぎ] /(n) meeting/(P)/\n"
      "国 [くに] /(n) country/(P)/\n"
      "国会 [こっかい] /(n) Diet/(P)/\n"
      "会う [あう] /(v5u) to meet/(P)/\n"
      "橋 [はし] /(n) bridge/(P)/\n"
      "端 [はし] /(n) edge/(P)/\n"
      "鉄橋 [てっきょう] /(n) railway bridge/(P)/\n"
      "本棚 [ほんだな] /(n) bookshelf/(P)/\n"
      "一発 [いっぱつ] /(n) one shot/(P)/\n"
      "出発 [しゅっぱつ] /(n) departure/(P)/\n"
      "日本 [にほん] /(n) Japan/(P)/\n"
      "見る [みる] /(v1) to see/(P)/\n"
      "見本 [みほん] /(n) sample/\n"
      "渦 [うず] /(n) whirlpool/\n";
  write_bytes(dir.file("kanjidic"), euc_jp(kanjidic));
  write_bytes(dir.file("edict"), euc_jp(edict));
  std::string error;
  const auto d = load_kanji_dictionary(&error, dir.path());
  ASSERT_TRUE(d) << error;
  const WordCase cases[] = {
      {"山", "やま", "やま"},          // alone, by its kun reading
      {"会", "こっかい", "かい"},      // 国 is more common than 議, and 国 こく → こっ
      {"議", "かいぎ", "ぎ"},          //
      {"国", "くに", "くに"},          //
      {"橋", "てっきょう", "きょう"},  // はし sounds like 端
      {"端", "はし", "はし"},          // ... but 端 has nothing else
      {"棚", "ほんだな", "だな"},      // た → だ
      {"本", "ほんだな", "ほん"},      //
      {"発", "しゅっぱつ", "ぱつ"},    // not 一発: a number makes a counter word
      {"出", "しゅっぱつ", "しゅっ"},  //
      {"見", "みる", "み"},            // the kanji with its okurigana
      {"日", "", ""},                  // に is no reading of 日 (only of its names)
      {"渦", "", ""},                  // 渦 alone is no common word
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE(c.kanji);
    const KanjiInfo* k = d->find(first_char(c.kanji));
    ASSERT_TRUE(k);
    EXPECT_EQ(k->word, c.word);
    EXPECT_EQ(k->part, c.part);
  }
  EXPECT_EQ(d->find(U'山')->alone, "やま");
  EXPECT_EQ(d->find(U'端')->alone, "はし");
  EXPECT_EQ(d->find(U'会')->alone, "");
  EXPECT_EQ(d->find(U'渦')->frequency, 0);
  EXPECT_EQ(d->find(U'山')->kun, (std::vector<std::string>{"やま"}));
}

TEST(KanjiDictionary, MissingEdictLeavesWordsEmpty) {
  ScratchDir dir;
  write_bytes(dir.file("kanjidic"), euc_jp(kanjidic_line("山", "F131 サン やま {mountain}")));
  std::string error;
  const auto d = load_kanji_dictionary(&error, dir.path());
  ASSERT_TRUE(d) << error;
  const KanjiInfo* k = d->find(U'山');
  ASSERT_TRUE(k);
  EXPECT_EQ(k->on, (std::vector<std::string>{"サン"}));
  EXPECT_EQ(k->word, "");
}

// Broken lines of every kind are passed over; the good lines among them still count.
TEST(KanjiDictionary, BrokenFilesGiveNoCrash) {
  ScratchDir dir;
  const std::string good = euc_jp(kanjidic_line("山", "F131 サン やま {mountain}"));
  std::string kanjidic = good;
  kanjidic += "\xBB";                                     // a cut EUC-JP pair
  kanjidic += "\n\xBB\xB3 3B33 U5c71\n";                  // a kanji given twice, no fields
  kanjidic += "\xC0\xEE 4 U\n";                           // no code point
  kanjidic += "\xC0\xEE 406E Uzzzz F1 {x}\n";             // no hex
  kanjidic += "\xC0\xEE 406E U110000 F1\n";               // past U+10FFFF
  kanjidic += "\xC0\xEE 406E Ud800 F1\n";                 // a surrogate
  kanjidic += "\xC0\xEE 9999 U6c5f F99999999999 \xA5\n";  // a bad JIS code, rank, reading
  kanjidic += "\xC0\xEE 406E U6c60 F12 \x8F\xB0\xA1 \xA4\xA4\xA4\xA4 .- - \xA4\xCF.\xA4\xB7\n";
  kanjidic += std::string(70000, 'x') + "\n";  // a long line
  kanjidic += std::string("\x00\xFF\n\n \n", 6);
  write_bytes(dir.file("kanjidic"), kanjidic);
  std::string edict;
  edict += euc_jp("山 [やま] /(n) mountain/(P)/\n");
  edict += "\xBB\xB3 [\xA4\xE4 /(P)/\n";  // no closing bracket
  edict += "\xBB\xB3 [] /(P)/\n";         // an empty reading
  edict += "\xBB\xB3 [\xA4] /(P)/\n";     // a cut pair in the reading
  edict += "\xBB\xB3\xBB\xB3\xBB\xB3\xBB\xB3\xBB\xB3 [\xA4\xE4] /(P)/\n";
  edict += " [\xA4\xE4] /(P)/\n(P)/\n/(P)/";  // no word, and no final newline
  write_bytes(dir.file("edict"), edict);
  std::string error;
  const auto d = load_kanji_dictionary(&error, dir.path());
  ASSERT_TRUE(d) << error;
  const KanjiInfo* yama = d->find(U'山');
  ASSERT_TRUE(yama);
  EXPECT_EQ(yama->word, "やま");
  EXPECT_EQ(yama->on, (std::vector<std::string>{"サン"}));
  EXPECT_EQ(d->find(0xD800), nullptr);
  const KanjiInfo* ike = d->find(U'池');
  ASSERT_TRUE(ike);  // the JIS X 0212 reading is dropped, the others kept
  EXPECT_EQ(ike->frequency, 12);
  EXPECT_EQ(ike->kun, (std::vector<std::string>{"いい", "はし"}));
  const KanjiInfo* e = d->find(U'江');
  ASSERT_TRUE(e);
  EXPECT_EQ(e->frequency, 0);
  EXPECT_TRUE(e->kun.empty());
}

}  // namespace
