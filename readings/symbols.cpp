#include "readings/symbols.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "readings/kana_letters.h"
#include "readings/number_kana.h"

namespace {

constexpr SymbolWidth USUAL = SymbolWidth::USUAL;
constexpr SymbolWidth FULL = SymbolWidth::FULL;

constexpr unsigned PAUSE = SYMBOL_PAUSE;
constexpr unsigned LINE = SYMBOL_LINE;
constexpr unsigned DOTS = SYMBOL_DOTS;
constexpr unsigned DASH = SYMBOL_DASH;
constexpr unsigned QUOTE = SYMBOL_QUOTE;
constexpr unsigned KANA_LONG = SYMBOL_KANA_LONG;
constexpr unsigned POINT = SYMBOL_POINT;
constexpr unsigned BETWEEN = SYMBOL_BETWEEN_NUMBERS;
constexpr unsigned RANGE = SYMBOL_RANGE;
constexpr unsigned CURRENCY = SYMBOL_CURRENCY;
constexpr unsigned SIGN = SYMBOL_SIGN;
constexpr unsigned IN_NAME = SYMBOL_IN_NAME;
constexpr unsigned ALONE_ONLY = SYMBOL_ALONE_ONLY;

// One symbol as the table below writes it.
struct Row {
  char32_t code;
  const char* name;  // said alone
  SymbolWidth width;
  const char* words;          // said in running text
  const char* context_words;  // said in the context of `use`, null for none
  unsigned use;
};

// Grouped by kind; the table is put in code order once. The full-width and half-width
// forms, box drawing and the numbers in circles and Roman numerals are made by the rules
// after it.
constexpr Row ROWS[] = {
    // Blanks: named alone; running text makes each a space.
    {U' ', "スペース", USUAL, "", nullptr, ALONE_ONLY},
    {U'　', "ぜんかくスペース", USUAL, "", nullptr, ALONE_ONLY},

    // Sentence punctuation: kept as the pause marks the voice keeps in Japanese (ASCII
    // ! ? , : ; give it no pause, and "あ.あ" makes it spell the kana in English).
    {U'!', "ビックリマーク", USUAL, "！", nullptr, PAUSE},
    {U'?', "クエスチョン", USUAL, "？", nullptr, PAUSE},
    {U',', "カンマ", USUAL, "、", nullptr, PAUSE},
    {U';', "セミコロン", USUAL, "；", nullptr, PAUSE},
    {U':', "コロン", USUAL, "：", "", PAUSE | BETWEEN},
    {U'.', "ピリオド", USUAL, "。", "ドット", PAUSE | LINE | DOTS | POINT | IN_NAME},
    {U'、', "とうてん", USUAL, "、", nullptr, PAUSE},
    {U'。', "くてん", USUAL, "。", nullptr, PAUSE},
    {U'¡', "ぎゃくビックリマーク", USUAL, "！", nullptr, PAUSE},
    {U'¿', "ぎゃくクエスチョン", USUAL, "？", nullptr, PAUSE},
    {U'…', "さんてんリーダー", USUAL, "…", nullptr, PAUSE | LINE | DOTS},
    {U'‥', "にてんリーダー", USUAL, "‥", nullptr, PAUSE | LINE | DOTS},
    // The middle dot between words is a word boundary (the voice spells the kana before
    // it in English otherwise).
    {U'・', "なかてん", USUAL, "", nullptr, LINE | DOTS},
    {U'·', "なかてん", USUAL, "", nullptr, LINE | DOTS},
    {U'•', "ビュレット", USUAL, "", nullptr, LINE | DOTS},

    // Quotes and brackets: silence.
    {U'"', "ダブルクォート", USUAL, "", nullptr, 0},
    {U'\'', "アポストロフィ", USUAL, "", nullptr, 0},
    {U'`', "バッククォート", USUAL, "", nullptr, 0},
    {U'(', "かっこ", USUAL, "", nullptr, 0},
    {U')', "かっことじ", USUAL, "", nullptr, 0},
    {U'[', "かくかっこ", USUAL, "", nullptr, 0},
    {U']', "かくかっことじ", USUAL, "", nullptr, 0},
    {U'{', "なみかっこ", USUAL, "", nullptr, 0},
    {U'}', "なみかっことじ", USUAL, "", nullptr, 0},
    {U'´', "アクサンテギュ", USUAL, "", nullptr, 0},
    {U'¨', "ウムラウト", USUAL, "", nullptr, 0},
    {U'‘', "シングルクォート", USUAL, "", nullptr, 0},
    {U'’', "シングルクォートとじ", USUAL, "", nullptr, 0},
    {U'“', "ダブルクォート", USUAL, "", nullptr, 0},
    {U'”', "ダブルクォートとじ", USUAL, "", nullptr, 0},
    {U'〝', "ダブルクォート", USUAL, "", nullptr, 0},
    {U'〟', "ダブルクォートとじ", USUAL, "", nullptr, 0},
    {U'«', "ギユメ", USUAL, "", nullptr, 0},
    {U'»', "ギユメとじ", USUAL, "", nullptr, 0},
    {U'‹', "シングルギユメ", USUAL, "", nullptr, 0},
    {U'›', "シングルギユメとじ", USUAL, "", nullptr, 0},
    {U'〔', "きっこうかっこ", USUAL, "", nullptr, 0},
    {U'〕', "きっこうかっことじ", USUAL, "", nullptr, 0},
    {U'〈', "やまかっこ", USUAL, "", nullptr, 0},
    {U'〉', "やまかっことじ", USUAL, "", nullptr, 0},
    {U'《', "にじゅうやまかっこ", USUAL, "", nullptr, 0},
    {U'》', "にじゅうやまかっことじ", USUAL, "", nullptr, 0},
    {U'「', "かぎかっこ", USUAL, "", nullptr, 0},
    {U'」', "かぎかっことじ", USUAL, "", nullptr, 0},
    {U'『', "にじゅうかぎかっこ", USUAL, "", nullptr, 0},
    {U'』', "にじゅうかぎかっことじ", USUAL, "", nullptr, 0},
    {U'【', "すみつきかっこ", USUAL, "", nullptr, 0},
    {U'】', "すみつきかっことじ", USUAL, "", nullptr, 0},
    {U'≪', "ひじょうに ちいさい", USUAL, "", nullptr, 0},
    {U'≫', "ひじょうに おおきい", USUAL, "", nullptr, 0},

    // Marks read with the kanji, as parts of kanji words.
    {U'々', "おどりじ", USUAL, "", nullptr, ALONE_ONLY},
    {U'〆', "しめ", USUAL, "", nullptr, ALONE_ONLY},
    {U'〇', "まる", USUAL, "", nullptr, ALONE_ONLY},
    {U'〻', "にのじてん", USUAL, "", nullptr, ALONE_ONLY},
    {U'仝', "どうじょう", USUAL, "", nullptr, ALONE_ONLY},  // a symbol of JIS row 1

    // Marks of kana and of repetition, where no kana stands before them, and the kana
    // ligatures.
    {U'゛', "だくてん", USUAL, "", nullptr, 0},
    {U'゜', "はんだくてん", USUAL, "", nullptr, 0},
    {U'ヽ', "カタカナの おどりじ", USUAL, "", nullptr, 0},
    {U'ヾ', "カタカナの だくてんつき おどりじ", USUAL, "", nullptr, 0},
    {U'ゝ', "ひらがなの おどりじ", USUAL, "", nullptr, 0},
    {U'ゞ', "ひらがなの だくてんつき おどりじ", USUAL, "", nullptr, 0},
    {U'〃', "おなじく", USUAL, "", nullptr, 0},
    {U'゠', "にじゅうハイフン", USUAL, "", nullptr, 0},
    {U'ゟ', "より", USUAL, "より", nullptr, 0},
    {U'ヿ', "コト", USUAL, "コト", nullptr, 0},
    {U'ー', "ちょうおん", USUAL, "", nullptr, LINE | DASH | KANA_LONG},

    // Dashes, bars and waves.
    {U'-', "ハイフン", USUAL, "", "マイナス", LINE | DASH | SIGN},
    {U'－', "マイナス", USUAL, "", "マイナス", LINE | DASH | SIGN},
    {U'−', "マイナス", USUAL, "", "マイナス", LINE | DASH | SIGN},
    {U'‐', "ハイフン", USUAL, "", nullptr, LINE | DASH},
    {U'–', "エンダッシュ", USUAL, "", "から", LINE | DASH | RANGE},
    {U'―', "ダッシュ", USUAL, "、", nullptr, PAUSE | LINE | DASH},
    {U'—', "エムダッシュ", USUAL, "、", nullptr, PAUSE | LINE | DASH},
    {U'~', "チルダ", USUAL, "", "から", LINE | KANA_LONG | RANGE},
    {U'～', "なみせん", USUAL, "", "から", LINE | KANA_LONG | RANGE},
    {U'〜', "なみせん", USUAL, "", "から", LINE | KANA_LONG | RANGE},
    {U'_', "アンダーバー", USUAL, "", nullptr, LINE},
    {U'^', "キャレット", USUAL, "", nullptr, LINE},
    {U'|', "たてぼう", USUAL, "", nullptr, LINE | QUOTE},
    {U'‖', "へいこう", USUAL, "", nullptr, LINE},
    {U'¦', "はだんせん", USUAL, "", nullptr, LINE},
    {U'∣', "たてぼう", USUAL, "", nullptr, LINE},
    {U'¯', "オーバーライン", USUAL, "", nullptr, LINE},
    {U'∥', "へいこう", USUAL, "", nullptr, LINE},
    {U'〓', "げた", USUAL, "", nullptr, LINE},

    // Signs of ASCII (their full-width forms are made from them, but for ＼ － ～).
    {U'#', "シャープ", USUAL, "シャープ", nullptr, LINE},
    {U'%', "パーセント", USUAL, "パーセント", nullptr, LINE},
    {U'&', "アンド", USUAL, "アンド", nullptr, LINE},
    {U'@', "アットマーク", USUAL, "アットマーク", nullptr, LINE},
    {U'*', "アスタリスク", USUAL, "", "かける", LINE | BETWEEN},
    {U'+', "プラス", USUAL, "プラス", nullptr, LINE},
    {U'=', "イコール", USUAL, "イコール", nullptr, LINE},
    {U'<', "しょうなり", USUAL, "", "しょうなり", LINE | BETWEEN},
    {U'>', "だいなり", USUAL, "", "だいなり", LINE | QUOTE | BETWEEN},
    {U'/', "スラッシュ", USUAL, "スラッシュ", nullptr, LINE},
    // A Shift-JIS text shows its backslash as the yen sign.
    {U'\\', "バックスラッシュ", USUAL, "えんマーク", "えん", LINE | CURRENCY},
    {U'＼', "バックスラッシュ", FULL, "バックスラッシュ", nullptr, LINE},

    // Money.
    {U'¥', "えんマーク", USUAL, "えんマーク", "えん", LINE | CURRENCY},
    {U'$', "ドル", USUAL, "ドル", "ドル", LINE | CURRENCY},
    {U'¢', "セント", USUAL, "セント", "セント", CURRENCY},
    {U'£', "ポンド", USUAL, "ポンド", "ポンド", CURRENCY},
    {U'€', "ユーロ", USUAL, "ユーロ", "ユーロ", CURRENCY},

    // Arithmetic and comparison.
    {U'±', "プラスマイナス", USUAL, "プラスマイナス", nullptr, 0},
    {U'×', "かける", USUAL, "ばつ", "かける", BETWEEN},
    {U'÷', "わる", USUAL, "わる", nullptr, 0},
    {U'≠', "ノットイコール", USUAL, "ノットイコール", nullptr, 0},
    {U'≦', "しょうなりイコール", USUAL, "しょうなりイコール", nullptr, 0},
    {U'≧', "だいなりイコール", USUAL, "だいなりイコール", nullptr, 0},
    {U'≒', "ニアリーイコール", USUAL, "ニアリーイコール", nullptr, 0},
    {U'≡', "ごうどう", USUAL, "ごうどう", nullptr, 0},
    {U'∞', "むげんだい", USUAL, "むげんだい", nullptr, 0},
    {U'√', "ルート", USUAL, "ルート", nullptr, 0},
    {U'∽', "そうじ", USUAL, "そうじ", nullptr, 0},
    {U'∝', "ひれい", USUAL, "ひれい", nullptr, 0},
    {U'∫', "インテグラル", USUAL, "インテグラル", nullptr, 0},
    {U'∬', "にじゅうインテグラル", USUAL, "にじゅうインテグラル", nullptr, 0},
    {U'∮', "しゅうかいインテグラル", USUAL, "しゅうかいせきぶん", nullptr, 0},
    {U'∑', "シグマ", USUAL, "シグマ", nullptr, 0},
    {U'∂', "ラウンドディー", USUAL, "ラウンド", nullptr, 0},
    {U'∇', "ナブラ", USUAL, "ナブラ", nullptr, 0},
    {U'∠', "かく", USUAL, "かく", nullptr, 0},
    {U'∟', "ちょっかく", USUAL, "ちょっかく", nullptr, 0},
    {U'⊥', "すいちょく", USUAL, "すいちょく", nullptr, 0},
    {U'⌒', "こ", USUAL, "えんこ", nullptr, 0},
    {U'⊿', "さんかっけい", USUAL, "さんかっけい", nullptr, 0},
    {U'∴', "ゆえに", USUAL, "ゆえに", nullptr, 0},
    {U'∵', "なぜならば", USUAL, "なぜなら", nullptr, 0},
    {U'∈', "ぞくする", USUAL, "ぞくする", nullptr, 0},
    {U'∋', "げんとして ふくむ", USUAL, "ふくむ", nullptr, 0},
    {U'⊆', "ぶぶんしゅうごう イコール", USUAL, "ぶぶんしゅうごう", nullptr, 0},
    {U'⊂', "ぶぶんしゅうごう", USUAL, "ぶぶんしゅうごう", nullptr, 0},
    {U'⊇', "ちょうしゅうごう イコール", USUAL, "ふくむ", nullptr, 0},
    {U'⊃', "ちょうしゅうごう", USUAL, "ふくむ", nullptr, 0},
    {U'∪', "カップ", USUAL, "カップ", nullptr, 0},
    {U'∩', "キャップ", USUAL, "キャップ", nullptr, 0},
    {U'∧', "かつ", USUAL, "かつ", nullptr, 0},
    {U'∨', "または", USUAL, "または", nullptr, 0},
    {U'¬', "ひてい", USUAL, "ひてい", nullptr, 0},
    {U'⇒', "ならば", USUAL, "ならば", nullptr, 0},
    {U'⇔', "どうち", USUAL, "どうち", nullptr, 0},
    {U'∀', "すべての", USUAL, "すべての", nullptr, 0},
    {U'∃', "そんざいする", USUAL, "そんざいする", nullptr, 0},

    // Units and other signs.
    {U'°', "ど", USUAL, "ど", nullptr, 0},
    {U'℃', "せっしど", USUAL, "ど", nullptr, 0},
    {U'′', "ふん", USUAL, "ダッシュ", nullptr, 0},
    {U'″', "びょう", USUAL, "", nullptr, 0},
    {U'‰', "パーミル", USUAL, "パーミル", nullptr, 0},
    {U'\u00C5', "オングストローム", USUAL, "オングストローム", nullptr, 0},
    {U'\u212B', "オングストローム", USUAL, "オングストローム", nullptr, 0},
    {U'§', "せつ", USUAL, "せつ", nullptr, 0},
    {U'¶', "だんらく", USUAL, "だんらく", nullptr, 0},
    {U'†', "ダガー", USUAL, "ダガー", nullptr, 0},
    {U'‡', "ダブルダガー", USUAL, "ダブルダガー", nullptr, 0},
    {U'♂', "おす", USUAL, "おす", nullptr, 0},
    {U'♀', "めす", USUAL, "めす", nullptr, 0},
    {U'♯', "おんがくの シャープ", USUAL, "シャープ", nullptr, 0},
    {U'♭', "フラット", USUAL, "フラット", nullptr, 0},
    {U'♪', "おんぷ", USUAL, "おんぷ", nullptr, LINE},
    {U'※', "こめじるし", USUAL, "こめじるし", nullptr, LINE},
    {U'〒', "ゆうびんきごう", USUAL, "ゆうびん", nullptr, 0},
    {U'©', "コピーライト", USUAL, "コピーライト", nullptr, 0},
    {U'®', "とうろくしょうひょう", USUAL, "とうろくしょうひょう", nullptr, 0},
    {U'™', "トレードマーク", USUAL, "トレードマーク", nullptr, 0},
    {U'№', "ナンバー", USUAL, "ナンバー", nullptr, 0},
    {U'℡', "でんわ", USUAL, "でんわ", nullptr, 0},

    // Shapes and arrows, also used as bullets and in lines.
    {U'☆', "しろぼし", USUAL, "ほし", nullptr, LINE},
    {U'★', "くろぼし", USUAL, "ほし", nullptr, LINE},
    {U'○', "まる", USUAL, "まる", nullptr, LINE},
    {U'◯', "おおきな まる", USUAL, "まる", nullptr, LINE},
    {U'●', "くろまる", USUAL, "くろまる", nullptr, LINE},
    {U'◎', "にじゅうまる", USUAL, "にじゅうまる", nullptr, LINE},
    {U'◇', "ひしがた", USUAL, "ひしがた", nullptr, LINE},
    {U'◆', "くろひしがた", USUAL, "くろひしがた", nullptr, LINE},
    {U'□', "しかく", USUAL, "しかく", nullptr, LINE},
    {U'■', "くろしかく", USUAL, "くろしかく", nullptr, LINE},
    {U'△', "さんかく", USUAL, "さんかく", nullptr, LINE},
    {U'▲', "くろさんかく", USUAL, "くろさんかく", nullptr, LINE},
    {U'▽', "ぎゃくさんかく", USUAL, "ぎゃくさんかく", nullptr, LINE},
    {U'▼', "くろぎゃくさんかく", USUAL, "くろぎゃくさんかく", nullptr, LINE},
    {U'→', "みぎやじるし", USUAL, "みぎやじるし", nullptr, LINE},
    {U'←', "ひだりやじるし", USUAL, "ひだりやじるし", nullptr, LINE},
    {U'↑', "うえやじるし", USUAL, "うえやじるし", nullptr, LINE},
    {U'↓', "したやじるし", USUAL, "したやじるし", nullptr, LINE},

    // The NEC and IBM rows of Shift-JIS: units in one cell and abbreviations (the circled
    // and Roman numbers are made by a rule).
    {U'㍉', "ミリ", USUAL, "ミリ", nullptr, 0},
    {U'㌔', "キロ", USUAL, "キロ", nullptr, 0},
    {U'㌢', "センチ", USUAL, "センチ", nullptr, 0},
    {U'㍍', "メートル", USUAL, "メートル", nullptr, 0},
    {U'㌘', "グラム", USUAL, "グラム", nullptr, 0},
    {U'㌧', "トン", USUAL, "トン", nullptr, 0},
    {U'㌃', "アール", USUAL, "アール", nullptr, 0},
    {U'㌶', "ヘクタール", USUAL, "ヘクタール", nullptr, 0},
    {U'㍑', "リットル", USUAL, "リットル", nullptr, 0},
    {U'㍗', "ワット", USUAL, "ワット", nullptr, 0},
    {U'㌍', "カロリー", USUAL, "カロリー", nullptr, 0},
    {U'㌦', "ドル", USUAL, "ドル", nullptr, 0},
    {U'㌣', "セント", USUAL, "セント", nullptr, 0},
    {U'㌫', "パーセント", USUAL, "パーセント", nullptr, 0},
    {U'㍊', "ミリバール", USUAL, "ミリバール", nullptr, 0},
    {U'㌻', "ページ", USUAL, "ページ", nullptr, 0},
    {U'㎜', "ミリメートル", USUAL, "ミリメートル", nullptr, 0},
    {U'㎝', "センチメートル", USUAL, "センチメートル", nullptr, 0},
    {U'㎞', "キロメートル", USUAL, "キロメートル", nullptr, 0},
    {U'㎎', "ミリグラム", USUAL, "ミリグラム", nullptr, 0},
    {U'㎏', "キログラム", USUAL, "キログラム", nullptr, 0},
    {U'㏄', "シーシー", USUAL, "シーシー", nullptr, 0},
    {U'㎡', "へいほうメートル", USUAL, "へいほうメートル", nullptr, 0},
    {U'㍻', "へいせい", USUAL, "へいせい", nullptr, 0},
    {U'㍼', "しょうわ", USUAL, "しょうわ", nullptr, 0},
    {U'㍽', "たいしょう", USUAL, "たいしょう", nullptr, 0},
    {U'㍾', "めいじ", USUAL, "めいじ", nullptr, 0},
    {U'㏍', "ケーケー", USUAL, "ケーケー", nullptr, 0},
    {U'㈱', "かぶしきがいしゃ", USUAL, "かぶしきがいしゃ", nullptr, 0},
    {U'㈲', "ゆうげんがいしゃ", USUAL, "ゆうげんがいしゃ", nullptr, 0},
    {U'㈹', "だいひょう", USUAL, "だいひょう", nullptr, 0},
    {U'㊤', "まるうえ", USUAL, "うえ", nullptr, 0},
    {U'㊥', "まるなか", USUAL, "なか", nullptr, 0},
    {U'㊦', "まるした", USUAL, "した", nullptr, 0},
    {U'㊧', "まるひだり", USUAL, "ひだり", nullptr, 0},
    {U'㊨', "まるみぎ", USUAL, "みぎ", nullptr, 0},
};

// The full-width forms (U+FF01 .. U+FF5E, U+FFE0 .. U+FFE5) of the symbols they stand
// for: said as those are, their width FULL.
struct WidthForms {
  char32_t wide_first;
  char32_t wide_last;
  char32_t narrow_first;
};
constexpr WidthForms FULL_WIDTH_FORMS[] = {
    {0xFF01, 0xFF5E, U'!'},  // ！ .. ～
    {0xFFE0, 0xFFE1, U'¢'},  // ￠ ￡
    {0xFFE2, 0xFFE2, U'¬'},  // ￢
    {0xFFE3, 0xFFE3, U'¯'},  // ￣
    {0xFFE4, 0xFFE4, U'¦'},  // ￤
    {0xFFE5, 0xFFE5, U'¥'},  // ￥
};

// The half-width punctuation and marks (U+FF61 .. U+FF9F; readings/kana_letters.h gives
// their full-width forms), which running text makes full-width before it says them.
constexpr char32_t HALF_WIDTH_FIRST = 0xFF61;
constexpr char32_t HALF_WIDTH_LAST = 0xFF9F;

// Box drawing: every piece is けいせん alone and a line in text.
constexpr char32_t BOX_DRAWING_FIRST = 0x2500;
constexpr char32_t BOX_DRAWING_LAST = 0x257F;
constexpr const char* BOX_DRAWING_NAME = "けいせん";

// Numbers in a circle (① .. ⑳) and Roman numerals (Ⅰ .. Ⅻ, ⅰ .. ⅻ): named with the
// number as numbers are said, and said in text as the number in digits.
struct NumberedSymbols {
  char32_t first;
  unsigned count;
  const char* name;   // before the number, alone
  const char* words;  // before the digits, in text
};
constexpr NumberedSymbols NUMBERED[] = {
    {0x2460, 20, "まる", "まる"},
    {0x2160, 12, "ローマすうじの ", ""},
    {0x2170, 12, "こもじの ローマすうじの ", ""},
};

// An entry without context words, as the rules make them.
Symbol made(char32_t code, std::string name, SymbolWidth width, std::string words, unsigned use) {
  return {.code = code,
          .name = std::move(name),
          .width = width,
          .words = std::move(words),
          .context_words = "",
          .use = use};
}

Symbol symbol_of(const Row& r) {
  return {.code = r.code,
          .name = r.name,
          .width = r.width,
          .words = r.words,
          .context_words = r.context_words ? r.context_words : "",
          .use = r.use};
}

bool by_code(const Symbol& a, const Symbol& b) { return a.code < b.code; }

const Symbol* find_in(const std::vector<Symbol>& table, char32_t c) {
  const auto it = std::lower_bound(table.begin(), table.end(), c,
                                   [](const Symbol& s, char32_t k) { return s.code < k; });
  return it != table.end() && it->code == c ? &*it : nullptr;
}

// The rows with what the rules make, in code order: a form that a row gives already is
// as the row says.
std::vector<Symbol> make_table() {
  std::vector<Symbol> table;
  for (const Row& r : ROWS) table.push_back(symbol_of(r));
  for (char32_t c = BOX_DRAWING_FIRST; c <= BOX_DRAWING_LAST; ++c)
    table.push_back(made(c, BOX_DRAWING_NAME, USUAL, "", LINE));
  for (const NumberedSymbols& n : NUMBERED) {
    for (unsigned k = 1; k <= n.count; ++k) {
      table.push_back(
          made(n.first + k - 1, n.name + number_in_kana(k), USUAL, n.words + std::to_string(k), 0));
    }
  }
  std::sort(table.begin(), table.end(), by_code);
  std::vector<Symbol> forms;
  for (const WidthForms& f : FULL_WIDTH_FORMS) {
    for (char32_t c = f.wide_first; c <= f.wide_last; ++c) {
      const Symbol* narrow = find_in(table, f.narrow_first + (c - f.wide_first));
      if (!narrow || find_in(table, c)) continue;
      forms.push_back(*narrow);
      forms.back().code = c;
      forms.back().width = FULL;
    }
  }
  for (char32_t c = HALF_WIDTH_FIRST; c <= HALF_WIDTH_LAST; ++c) {
    const Symbol* full = find_in(table, full_width_kana(c));
    if (!full || find_in(table, c)) continue;
    forms.push_back(made(c, full->name, SymbolWidth::HALF, "", ALONE_ONLY));
  }
  table.insert(table.end(), forms.begin(), forms.end());
  std::sort(table.begin(), table.end(), by_code);
  return table;
}

const std::vector<Symbol>& table() {
  static const std::vector<Symbol> t = make_table();  // made once, whichever thread asks first
  return t;
}

}  // namespace

const Symbol* find_symbol(char32_t c) { return find_in(table(), c); }

std::span<const Symbol> symbols() { return table(); }
