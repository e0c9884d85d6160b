/*
 * Runs the kana reader over the installed dictionaries and compares what it says with readings
 * written out by hand. The fixture opens a new reader for each test and hands it a kanjidic source
 * that counts its calls, so a test can check whether kanjidic was needed as well as what was said.
 * Tables of text and expected reading cover words, spacing, counters and plain numbers. Later
 * tests check properties instead, such as no kanji left, valid UTF-8 and bounded length, on the
 * viewer's texts and on generated ones. Checks against the stock voice run only where it is
 * installed.
 */
#include "readings/kana_readings.h"

#include <unistd.h>

#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>

#include "readings/kanji_chars.h"
#include "tests/stock_voice.h"
#include "tests/test_support.h"
#include "text/utf8.h"

namespace {

// A text and what the reader makes of it.
struct Reading {
  const char* text;
  const char* said;
};

// The real kanjidic, loaded once for the tests that read with it.
const KanjiDictionary* real_kanjidic() {
  // A function-local static is set up at the first call and lives until the process ends, so the
  // raw pointer stays good for every reader. It is null when loading fails, which SetUp() turns
  // into a failure.
  static const std::unique_ptr<KanjiDictionary> d = load_kanji_dictionary(nullptr);
  return d.get();
}

// The reader over the real dictionaries, which the build installs: the tests fail without.
class KanaReadings : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // The source runs only when a reader meets a kanji that MeCab cannot read, not when the reader
    // is opened, so the count stays 0 until then. It captures the fixture, which owns the reader
    // and so is there whenever the reader calls it.
    reader_ = open_kana_reader(&error, [this] {
      ++kanjidic_asked_;
      return real_kanjidic();
    });
    // A fatal failure in SetUp() keeps the test body from running, so read() can use the reader
    // without a null check.
    ASSERT_TRUE(reader_) << error;
    // Calls the loader directly, past the counting source, so this check does not add to
    // kanjidic_asked_.
    ASSERT_TRUE(real_kanjidic());
  }
  std::string read(std::string_view text) { return reader_->read(text); }
  void expect_readings(std::initializer_list<Reading> cases) {
    // EXPECT rather than ASSERT lets the rest of a table run after a mismatch, and the printed
    // text tells which row failed.
    for (const Reading& c : cases) EXPECT_EQ(read(c.text), c.said) << c.text;
  }

  std::unique_ptr<KanaReader> reader_;
  // Counts calls, not distinct kanji. GoogleTest makes a new fixture object for each test, so it
  // starts at 0 every time.
  int kanjidic_asked_ = 0;
};

bool valid_utf8(std::string_view s) {
  // The loop has no step of its own: utf8_decode() moves pos past what it has decoded. An empty
  // string counts as valid.
  for (size_t pos = 0; pos < s.size();)
    if (utf8_decode(s, &pos) == UTF8_BROKEN) return false;
  return true;
}

// `bytes` with its broken sequences dropped, as the stage before the reader gives it.
std::string made_valid(std::string_view bytes) {
  std::string out;
  for (size_t pos = 0; pos < bytes.size();) {
    const char32_t c = utf8_decode(bytes, &pos);
    // Only broken sequences go. A NUL byte is kept, so generated texts can still bring one to the
    // reader, which turns it into a space before MeCab sees the text.
    if (c != UTF8_BROKEN) utf8_append(out, c);
  }
  return out;
}

TEST_F(KanaReadings, WordsOfTheLogsAreReadInContext) {
  // Only words that hold kanji turn into katakana, so します stays in hiragana beside オネガイ. In 画面へ戻る
  // the particle へ attaches to the word before it and gets no space, while the verb 戻る gets one:
  // ガメンえ モドル. In 山田 太郎 the text already has a space, so no second one is added.
  expect_readings({
      {.text = "発言", .said = "ハツゲン"},
      {.text = "会議室", .said = "カイギシツ"},
      {.text = "掲示板", .said = "ケイジバン"},
      {.text = "返信", .said = "ヘンシン"},
      {.text = "駅前", .said = "エキマエ"},
      {.text = "公民館",
       .said = "コウミンカン"},  // the reading, not the pronunciation コーミンカン
      {.text = "東京都", .said = "トウキョウト"},
      {.text = "山田 太郎", .said = "ヤマダ タロウ"},
      {.text = "管理人", .said = "カンリニン"},
      {.text = "既読", .said = "キドク"},
      {.text = "霞ヶ関", .said = "カスミガセキ"},
      {.text = "新しいエディタの使い心地", .said = "アタラシイ エディタの ツカイゴコチ"},
      {.text = "駅前の公民館で会議があります",
       .said = "エキマエの コウミンカンで カイギが あります"},
      {.text = "掲示板に返信を書き込みました", .said = "ケイジバンに ヘンシンを カキコミました"},
      {.text = "パソコン通信の草の根ネット", .said = "パソコンツウシンの クサノネネット"},
      {.text = "管理人さん、宜しくお願いします", .said = "カンリニンさん、ヨロシク オネガイします"},
      // The particles は and へ as they are said.
      {.text = "今日は雨でした", .said = "キョウわ アメでした"},
      {.text = "画面へ戻る", .said = "ガメンえ モドル"},
      // What the spoken form makes of quotes and ruled lines.
      {.text = "引用", .said = "インヨウ"},
      {.text = "線", .said = "セン"},
  });
}

TEST_F(KanaReadings, KanaLettersDigitsAndSymbolsPassAsTheyAre) {
  // In 1.5本 the point between digits makes number_end() give 0 at the 1, and the 5 is refused
  // because a point touches it. The digits therefore stay and 本 is read as an ordinary word. 123
  // keeps its digits because a Latin word stands one blank before it.
  expect_readings({
      {.text = "", .said = ""},
      {.text = "ログを読む", .said = "ログを ヨム"},
      {.text = "PC98で読む", .said = "PC98で ヨム"},
      {.text = "abc 123 @#$", .said = "abc 123 @#$"},
      {.text = "1.5本", .said = "1.5ホン"},  // a decimal is not counted
      {.text = "〃 ～ ・", .said = "〃 ～ ・"},
  });
}

TEST_F(KanaReadings, TheTextsOwnSpacesAreKept) {
  // MeCab leaves whitespace out of its words, so read_piece() copies the gaps by byte position.
  // The two leading spaces are the gap before the first word, and the two at the end are what
  // remains after the last one.
  expect_readings({
      {.text = "  先頭と末尾の空白  ", .said = "  セントウと マツビの クウハク  "},
      {.text = "タブ\t区切り", .said = "タブ\tクギリ"},
      {.text = "返信\n\n発言", .said = "ヘンシン\n\nハツゲン"},
      {.text = "会議室　掲示板", .said = "カイギシツ　ケイジバン"},
  });
}

TEST_F(KanaReadings, TheViewersWordsAreReadAsTheViewerMeansThem) {
  // A phrase must end exactly where a word of the analysis ends. For 次の行動 the phrase 次の行 covers 9
  // bytes, but the word 行動 runs on to byte 12, so nodes_spelling() gives 0 and the ordinary
  // reading コウドウ stands.
  expect_readings({
      {.text = "上矢印", .said = "ウエヤジルシ"},
      {.text = "下矢印", .said = "シタヤジルシ"},
      {.text = "左矢印", .said = "ヒダリヤジルシ"},
      {.text = "右矢印", .said = "ミギヤジルシ"},
      {.text = "前の行", .said = "マエノギョウ"},
      {.text = "次の行", .said = "ツギノギョウ"},
      {.text = "現在位置 (番号/件数 行/行数)",
       .said = "ゲンザイイチ (バンゴウ/ケンスウ ギョウ/ギョウスウ)"},
      {.text = "１文字読み/行読み切替", .said = "１モジ ヨミ/ギョウ ヨミ キリカエ"},
      {.text = "何行目", .said = "ナンギョウメ"},
      {.text = "一行目のテキスト", .said = "イチギョウメの テキスト"},
      {.text = "一行ずつ読ませる", .said = "イチギョウずつ ヨマせる"},
      {.text = "絞込:", .said = "シボリコミ:"},
      {.text = "右角かっこ", .said = "ミギカクカッコ"},
      {.text = "左中かっこ", .said = "ヒダリナカカッコ"},
      {.text = "ディスクが一杯です", .said = "ディスクが イッパイです"},
      {.text = "件 (全", .said = "ケン (ゼン"},
      {.text = "TNL_SPEECH_* 声", .said = "TNL_SPEECH_* コエ"},
      {.text = "〇", .said = "マル"},
      {.text = "標準入力やパイプ、アーカイブから読んだログはエディタで開けません",
       .said = "ヒョウジュンニュウリョクや パイプ、アーカイブから ヨンだ ログわ エディタで "
               "ヒラケマセン"},
      {.text = "音声サーバに接続しました", .said = "オンセイサーバに セツゾクしました"},
      // The phrases are taken as whole words only, and 行 as ギョウ only where it is read クダリ.
      {.text = "次の行動", .said = "ツギの コウドウ"},
      {.text = "直前の行", .said = "チョクゼンの ギョウ"},
      {.text = "大阪行きの電車", .said = "オオサカイキの デンシャ"},
      {.text = "歌声", .said = "ウタゴエ"},
      {.text = "二〇〇六年", .said = "ニセンロクネン"},
  });
}

TEST_F(KanaReadings, NumbersWithCountersAreReadWithTheirSoundChanges) {
  // The longest counter that fits wins, so 1日間 is イチニチカン and not ツイタチ with カン after it. A number
  // with its counter is not treated as a noun at its start, which is why 5月10日 gets a space
  // between ゴガツ and トオカ. 第3回 gets none, since 第 is a prefix. In 1,000件 the comma between digit
  // groups is taken as part of the number.
  expect_readings({
      {.text = "5月", .said = "ゴガツ"},
      {.text = "4月", .said = "シガツ"},
      {.text = "7月", .said = "シチガツ"},
      {.text = "9月", .said = "クガツ"},
      {.text = "1日", .said = "ツイタチ"},
      {.text = "2日", .said = "フツカ"},
      {.text = "3日", .said = "ミッカ"},
      {.text = "4日", .said = "ヨッカ"},
      {.text = "5日", .said = "イツカ"},
      {.text = "6日", .said = "ムイカ"},
      {.text = "7日", .said = "ナノカ"},
      {.text = "8日", .said = "ヨウカ"},
      {.text = "9日", .said = "ココノカ"},
      {.text = "10日", .said = "トオカ"},
      {.text = "14日", .said = "ジュウヨッカ"},
      {.text = "20日", .said = "ハツカ"},
      {.text = "24日", .said = "ニジュウヨッカ"},
      {.text = "17日", .said = "ジュウナナニチ"},
      {.text = "1日間", .said = "イチニチカン"},
      {.text = "3日間", .said = "ミッカカン"},
      {.text = "1996年5月10日", .said = "センキュウヒャクキュウジュウロクネン ゴガツ トオカ"},
      {.text = "4年", .said = "ヨネン"},
      {.text = "4時", .said = "ヨジ"},
      {.text = "7時", .said = "シチジ"},
      {.text = "19時", .said = "ジュウクジ"},
      {.text = "9時間", .said = "クジカン"},
      {.text = "22時15分03秒", .said = "ニジュウニジ ジュウゴフン サンビョウ"},
      {.text = "1分", .said = "イップン"},
      {.text = "2分", .said = "ニフン"},
      {.text = "3分", .said = "サンプン"},
      {.text = "4分", .said = "ヨンプン"},
      {.text = "6分", .said = "ロップン"},
      {.text = "8分", .said = "ハップン"},
      {.text = "10分間", .said = "ジュップンカン"},
      {.text = "1件", .said = "イッケン"},
      {.text = "2件", .said = "ニケン"},
      {.text = "6件", .said = "ロッケン"},
      {.text = "8件", .said = "ハッケン"},
      {.text = "10件", .said = "ジュッケン"},
      {.text = "300件", .said = "サンビャッケン"},
      {.text = "1,000件", .said = "センケン"},
      {.text = "4件中2件目", .said = "ヨンケンチュウ ニケンメ"},
      {.text = "10行中3行目", .said = "ジュウギョウチュウ サンギョウメ"},
      {.text = "1行", .said = "イチギョウ"},
      {.text = "3段目", .said = "サンダンメ"},
      {.text = "1回目", .said = "イッカイメ"},
      {.text = "1個", .said = "イッコ"},
      {.text = "1人", .said = "ヒトリ"},
      {.text = "2人目", .said = "フタリメ"},
      {.text = "4人", .said = "ヨニン"},
      {.text = "5人", .said = "ゴニン"},
      {.text = "12番", .said = "ジュウニバン"},
      {.text = "3番目", .said = "サンバンメ"},
      {.text = "7号", .said = "ナナゴウ"},
      {.text = "1通", .said = "イッツウ"},
      {.text = "5枚", .said = "ゴマイ"},
      {.text = "1本", .said = "イッポン"},
      {.text = "2本", .said = "ニホン"},
      {.text = "3本", .said = "サンボン"},
      {.text = "1000本", .said = "センボン"},
      {.text = "1歳", .said = "イッサイ"},
      {.text = "20歳", .said = "ハタチ"},
      {.text = "4円", .said = "ヨエン"},
      {.text = "3万円", .said = "サンマンエン"},
      {.text = "1兆円", .said = "イッチョウエン"},
      {.text = "6台", .said = "ロクダイ"},
      {.text = "1冊", .said = "イッサツ"},
      {.text = "1週間", .said = "イッシュウカン"},
      {.text = "1ヶ月", .said = "イッカゲツ"},
      {.text = "第3回", .said = "ダイサンカイ"},
      {.text = "合計3件", .said = "ゴウケイ サンケン"},
      // Kanji numerals count the same.
      {.text = "一人で", .said = "ヒトリで"},
      {.text = "二人", .said = "フタリ"},
      {.text = "三日", .said = "ミッカ"},
      {.text = "一回", .said = "イッカイ"},
      // A number too long to say in kana keeps its digits.
      {.text = "100000000000000000件", .said = "100000000000000000ケン"},
  });
}

// The stock voice says ASCII digits wrongly (4 シ, 7 シチ, 0 レイ, 100 イチヒャク, 10000
// ジュウセン): a number is said in katakana, as number_kana says it.
TEST_F(KanaReadings, NumbersAreSaidInKana) {
  // A plain number is spaced as its digits would be, so no pause is added around it: 1から3 gives
  // イチからサン. Letters make a code only when they come before the digits, so 100MB is still said as a
  // number while PC98 is not. In 104 スラッシュ 103 the word between keeps the two numbers from
  // counting as parts of one longer number.
  const Reading numbers[] = {
      {.text = "4", .said = "ヨン"},
      {.text = "7", .said = "ナナ"},
      {.text = "0", .said = "ゼロ"},
      {.text = "14", .said = "ジュウヨン"},
      {.text = "100", .said = "ヒャク"},
      {.text = "1000", .said = "セン"},
      {.text = "10000", .said = "イチマン"},
      {.text = "1,000", .said = "セン"},
      {.text = "3万", .said = "サンマン"},
      {.text = "ログは100あります", .said = "ログわヒャクあります"},
      {.text = "参照：12", .said = "サンショウ：ジュウニ"},
      {.text = "シャープ12", .said = "シャープジュウニ"},
      {.text = "1から3", .said = "イチからサン"},
      {.text = "100MB", .said = "ヒャクMB"},
      {.text = "104 スラッシュ 103", .said = "ヒャクヨン スラッシュ ヒャクサン"},
  };
  std::vector<std::string> said;
  for (const Reading& c : numbers) {
    said.push_back(read(c.text));
    EXPECT_EQ(said.back(), c.said) << c.text;
  }
  // Codes, parts of longer written numbers, leading zeros and decimals keep their digits.
  expect_readings({
      {.text = "A0012", .said = "A0012"},
      {.text = "PXA01234", .said = "PXA01234"},
      {.text = "PC98", .said = "PC98"},
      {.text = "PC 9801", .said = "PC 9801"},
      {.text = "03 1234 5678", .said = "03 1234 5678"},
      {.text = "0120", .said = "0120"},
      {.text = "スラッシュ03", .said = "スラッシュ03"},
      {.text = "3.14", .said = "3.14"},
      {.text = "10000000000000000", .said = "10000000000000000"},
  });
  // The voice is optional, so only the checks inside depend on it; the kana above have been
  // compared either way.
  if (stock_voice_available()) {
    EXPECT_EQ(not_heard_in_japanese({"ヨン", "ヒャク", "イチマン", "ジュウヨン"}), "");
    // What the voice makes of the digits themselves, which is why they are not left to it.
    EXPECT_NE(stock_voice_phonemes("4"), stock_voice_phonemes("ヨン"));
    EXPECT_NE(stock_voice_phonemes("100"), stock_voice_phonemes("ヒャク"));
  }
}

TEST_F(KanaReadings, AKanjiWithoutAReadingIsReadAloneOrDropped) {
  // 𠮷 is outside the dictionary's characters: no reading, even alone.
  EXPECT_EQ(read("𠮷野家"), "ノヤ");
  // The fixture's reader has kanjidic, so an empty result means that it gave no reading either.
  // The reader still moves its position past a dropped kanji; otherwise the kanji would be copied
  // into the output as if it were a gap between words.
  EXPECT_EQ(read("鑫"), "");
  // 々 alone is a symbol the dictionary "reads" as itself.
  EXPECT_EQ(read("々"), "");
}

TEST_F(KanaReadings, AKanjiTheAnalysisCannotReadIsReadAsKanjidicReadsIt) {
  // Kanji that MeCab reads only in words (読む, 挨拶), alone and among symbols.
  const Reading cases[] = {
      {.text = "読", .said = "ドク"},         {.text = "哀", .said = "アイ"},
      {.text = "挨", .said = "アイ"},         {.text = "逢", .said = "ホウ"},
      {.text = "【読】", .said = "【ドク】"},
  };
  std::string error;
  // A second reader with no kanjidic source, to show that the same kanji are then dropped rather
  // than left in the text.
  const std::unique_ptr<KanaReader> without = open_kana_reader(&error);
  // Fatal, because the loop below dereferences this reader.
  ASSERT_TRUE(without) << error;
  std::vector<std::string> said;
  for (const Reading& c : cases) {
    said.push_back(read(c.text));
    EXPECT_EQ(said.back(), c.said) << c.text;
    // Checks only that no kanji is left, so the brackets of 【読】 may remain.
    EXPECT_FALSE(holds_kanji(without->read(c.text))) << c.text;
  }
  EXPECT_EQ(without->read("読"), "");
  // One call for each of the five cases, although 読 occurs in two of them: the reader keeps no
  // memory of earlier answers. The reader without a source adds nothing here.
  EXPECT_EQ(kanjidic_asked_, 5);
  // The dictionary is asked for only when a kanji needs it.
  EXPECT_EQ(read("会議室で返信を読む"), "カイギシツで ヘンシンを ヨム");
  // The count has not moved, because 読む as a whole word has its reading in MeCab's dictionary,
  // unlike 読 alone.
  EXPECT_EQ(kanjidic_asked_, 5);
  if (stock_voice_available()) {
    EXPECT_EQ(not_heard_in_japanese(said), "");
  }
}

// The viewer's own texts that hold kanji (screenkit/, screens/, the help window and the
// spoken words), as the spoken form hands them on: half-width kana made full-width.
constexpr const char* VIEWER_TEXTS[] = {
    "現在位置 (番号/件数)",
    "ファイル選択画面へ",
    "前のタイトル",
    "次のタイトル",
    "全ログから検索",
    "対応ファイル切替",
    "本文閲覧",
    "終了",
    "〃　本文先頭へ",
    "本文のクリップ",
    "現在位置 (番号/件数 行/行数)",
    "前の行",
    "次の行",
    "タイトル表示",
    "１文字読み/行読み切替",
    "I  where you are, spoken as words: title of titles (4件中2件目)",
    "I  where you are: message and line (4件中2件目 10行中3行目)",
    "タイトル検索中",
    "前のページ",
    "次のページ",
    "検索 (SHIFT+N 逆)",
    "絞込",
    "自動読上げ中止",
    "自動読上げ再開",
    "タイトル画面へ",
    "------------------  起動時オプション  ----------------------",
    "-------------------  ＶＤＭ常駐時  ---------------------",
    "/abc    ABC-NETボードログ         /awa    阿波と～くログ",
    "/ksi    歌詞検索ツール歌詞データファイル",
    "/kzd    KZ形式                  /nif    NIFTY会議室ログ",
    "/oldnif NIFTY旧タイプ会議室       /newnif        〃",
    "VQ.DEF: TNL_SPEAK_LIST 1 一覧読上げ  TNL_SPEECH_* 声",
    ": 終了状態 ",
    "クリップ失敗",
    "クリップ追加",
    "タイトル選択",
    "ファイル選択",
    "ディスクが一杯です",
    "リンクには書きません",
    "ログの先頭",
    "ログの先頭まで見つかりません",
    "ログの終わり",
    "ログの終わりまで見つかりません",
    "ログを読めません",
    "上矢印",
    "下矢印",
    "左矢印",
    "右矢印",
    "件 (全",
    "件",
    "件)",
    "件まで表示",
    "件中",
    "件目",
    "行中",
    "行目",
    "全",
    "全ログ検索:",
    "先頭から検索",
    "終わりから検索",
    "右かっこ",
    "左かっこ",
    "右中かっこ",
    "左中かっこ",
    "右角かっこ",
    "左角かっこ",
    "感嘆符",
    "疑問符",
    "大なり",
    "小なり",
    "縦棒",
    "同じ名前があります",
    "書き込みが許されていません",
    "書き込めません",
    "フォルダがありません",
    "読み出し専用です",
    "検索:",
    "検索できない文字 ",
    "検索できない文字列",
    "検索中 ",
    "検索中止",
    "検索中止: 見つかりません",
    "検索文字列が長すぎます",
    "検索結果: ",
    "見つかりません",
    "標準入力やパイプ、アーカイブから読んだログはエディタで開けません",
    "読めないログ ",
    "返信コマンドがありません: ",
    "返信コマンドを実行できません: ",
    "返信コマンドを起動できません: ",
    "返信コマンド失敗 ",
    "返信ファイル失敗 ",
    "音声サーバとの接続が切れました",
    "音声サーバに接続しました",
    "音声サーバに接続できません",
    "Zでエディタ",
    "絞込:",
    "全12件",
    "3件 (全12件)",
    "件まで表示",
};

TEST_F(KanaReadings, TheViewersTextsLeaveNoKanjiForTheVoice) {
  std::vector<std::string> said;
  for (const char* text : VIEWER_TEXTS) {
    said.push_back(read(text));
    // Runs whether or not the voice is installed, since it needs only the reader's output.
    EXPECT_FALSE(holds_kanji(said.back())) << text << " → " << said.back();
  }
  // Placed after the kanji checks on purpose: without the voice only the phoneme checks below are
  // skipped, and failures already recorded still count.
  if (!stock_voice_available()) GTEST_SKIP() << "espeak-ng is not installed";
  // The texts are read as they are, without the spoken form (their symbols and Latin words
  // the voice may say in English): only a kanji said as "Chinese letter" is a fault here.
  for (const std::string& s : said) {
    if (stock_voice_phonemes(s).find("tS'aIni:z") != std::string::npos) ADD_FAILURE() << s;
  }
}

TEST_F(KanaReadings, ATextLongerThanAPieceReadsAsItsSentencesDo) {
  // This is 40 bytes: thirteen characters of three bytes and one digit. 400 copies make 16,000
  // bytes, and a piece of at most 2,048 bytes ends after the last 。 that fits, at 51 sentences or
  // 2,040 bytes, so the text is read in eight pieces.
  const std::string sentence = "会議室で3件目の返信を読む。";
  const std::string said = read(sentence);
  std::string text, expected;
  for (int i = 0; i < 400; ++i) {
    text += sentence;
    // Joining the single readings is right only because no pause is added after 。, a symbol, even
    // where one piece ends and the next begins.
    expected += said;
  }
  EXPECT_EQ(read(text), expected);
}

TEST_F(KanaReadings, AnyTextGivesBoundedValidOutputWithoutKanji) {
  // The seed is fixed and the output of mt19937 is set by the C++ standard, so each run draws the
  // same sequence and a failure can be repeated.
  std::mt19937 random(20270104);
  std::vector<std::string> texts;
  for (int i = 0; i < 20; ++i) {  // random bytes, made valid
    // The length is from 0 to 4095, so an empty text is possible.
    std::string bytes(random() % 4096, '\0');
    for (char& b : bytes) b = static_cast<char>(random() % 256);
    texts.push_back(made_valid(bytes));
  }
  std::string characters;  // random characters of every plane, 64 KiB
  while (characters.size() < 65536) {
    // Draws from U+0000 to U+2FFFF. The surrogates are left out on the next line because they have
    // no valid UTF-8 form.
    const auto c = static_cast<char32_t>(random() % 0x30000);
    if (c < 0xD800 || c > 0xDFFF) utf8_append(characters, c);
  }
  texts.push_back(characters);
  std::string kanji, rare_kanji, numerals, digits;
  for (int i = 0; i < 10000; ++i) {
    utf8_append(kanji, static_cast<char32_t>(0x4E00 + random() % (0x9FFF - 0x4E00)));
    // These lie in U+20000 to U+29FFF and take four bytes each, against three for the kanji above,
    // so pieces are cut between characters of another width.
    utf8_append(rare_kanji, static_cast<char32_t>(0x20000 + random() % 0xA000));
    // Gives 一万一万 and so on, one unbroken run of numerals, which makes the reader stop at its limit
    // of 40 words for a number.
    numerals += i % 2 ? "万" : "一";
  }
  std::string numbers;  // the longest numbers said, 13 times their digits in kana
  while (numbers.size() < 65536) numbers += "7777777777777777 ";
  // The runs of sevens and of commas hold no place where a piece may end, so they are cut at the
  // last character that fits. The run of spaces is the opposite, with a break at every byte.
  texts.insert(texts.end(), {kanji, rare_kanji, numerals, numbers, std::string(65536, '7'),
                             std::string(65536, ' '), std::string(30000, ',')});
  for (const std::string& text : texts) {
    const std::string said = read(text);
    EXPECT_TRUE(valid_utf8(said));
    EXPECT_FALSE(holds_kanji(said));
    // The factor comes from the longest number said: sixteen sevens become 71 kana of three bytes,
    // 213 bytes or about 13.3 for each digit, which 14 covers. The added 64 leaves room for very
    // short texts.
    EXPECT_LE(said.size(), 14 * text.size() + 64);
  }
  // All sixteen digits are said, up to the thousands of 兆. The test of plain numbers has a number
  // one digit longer, which keeps its digits.
  EXPECT_EQ(read("7777777777777777"),
            "ナナセンナナヒャクナナジュウナナチョウナナセンナナヒャクナナジュウナナオクナナセンナナ"
            "ヒャクナナジュウナナマンナナセンナナヒャクナナジュウナナ");
}

TEST_F(KanaReadings, OpenFailsWithAReasonWhenTheDictionaryIsMissingOrUnfit) {
  struct SetUp {
    const char* dicdir;
    const char* reason;
  };
  // Each row reaches a different refusal: MeCab cannot open the dictionary and its own message
  // names the path, the encoding check fails, or the probe word 東京 does not have its reading in
  // the expected field.
  const SetUp cases[] = {
      {.dicdir = "/nonexistent-tanlog/dic", .reason = "/nonexistent-tanlog/dic"},
      {.dicdir = "/var/lib/mecab/dic/ipadic", .reason = "not UTF-8"},  // EUC-JP
      {.dicdir = "/var/lib/mecab/dic/juman-utf8", .reason = "IPA dictionary"},
  };
  ScratchDir dir;
  for (const SetUp& c : cases) {
    // The letter after the first slash tells the /var paths from the nonexistent one. That one
    // must be tried although access() fails for it, while a real dictionary that is not installed
    // is passed over.
    if (c.dicdir[1] == 'v' && access(c.dicdir, R_OK) != 0) continue;  // not installed here
    write_bytes(dir.file("mecabrc"), std::string("dicdir = ") + c.dicdir + "\n");
    // With MECABRC set, open_kana_reader() does not pass its usual dictionary directory, so MeCab
    // takes the dicdir from the file just written. The variable has to be set before the reader is
    // opened.
    const ScopedEnv rc("MECABRC", dir.file("mecabrc").c_str());
    std::string error;
    EXPECT_EQ(open_kana_reader(&error), nullptr) << c.dicdir;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

}  // namespace
