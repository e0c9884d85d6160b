/*
 * Gives the kana name and written width of a symbol, from a sorted constant table and, for regular
 * ranges, from arithmetic on the code point. symbol_name asks the table first through
 * table_symbol, then tries box drawing, circled numbers, the two sets of Roman numerals and last
 * the full-width ASCII block, which goes back to the table with the ASCII code. The binary search
 * rests on the row order that in_code_order proves at compile time.
 */
#include "readings/symbol_names.h"

#include <algorithm>
#include <iterator>

#include "readings/number_kana.h"

namespace {

// One row of the table. Several rows may share a name (‐ and - are both ハイフン), but no two share a
// code.
struct Symbol {
  char32_t code;
  const char* name;
  // Tells apart forms that share a name: ¥ is USUAL and ￥ is FULL, both えんマーク. The rows for － and
  // ～ are USUAL although their codes lie in the full-width block, so they are not reported as
  // wide.
  SymbolWidth width;
};

// Short names that keep each table row on one line.
constexpr SymbolWidth USUAL = SymbolWidth::USUAL;
constexpr SymbolWidth FULL = SymbolWidth::FULL;
constexpr SymbolWidth HALF = SymbolWidth::HALF;

// In code order (checked below). The full-width forms of ASCII (U+FF01 .. U+FF5E) that
// are not here are said by their ASCII names.
constexpr Symbol SYMBOLS[] = {
    {U' ', "スペース", USUAL},
    {U'!', "ビックリマーク", USUAL},
    {U'"', "ダブルクォート", USUAL},
    {U'#', "シャープ", USUAL},
    {U'$', "ドル", USUAL},
    {U'%', "パーセント", USUAL},
    {U'&', "アンド", USUAL},
    {U'\'', "アポストロフィ", USUAL},
    {U'(', "かっこ", USUAL},
    {U')', "かっことじ", USUAL},
    {U'*', "アスタリスク", USUAL},
    {U'+', "プラス", USUAL},
    {U',', "カンマ", USUAL},
    {U'-', "ハイフン", USUAL},
    {U'.', "ピリオド", USUAL},
    {U'/', "スラッシュ", USUAL},
    {U':', "コロン", USUAL},
    {U';', "セミコロン", USUAL},
    {U'<', "しょうなり", USUAL},
    {U'=', "イコール", USUAL},
    {U'>', "だいなり", USUAL},
    {U'?', "クエスチョン", USUAL},
    {U'@', "アットマーク", USUAL},
    {U'[', "かくかっこ", USUAL},
    {U'\\', "バックスラッシュ", USUAL},
    {U']', "かくかっことじ", USUAL},
    {U'^', "キャレット", USUAL},
    {U'_', "アンダーバー", USUAL},
    {U'`', "バッククォート", USUAL},
    {U'{', "なみかっこ", USUAL},
    {U'|', "たてぼう", USUAL},
    {U'}', "なみかっことじ", USUAL},
    {U'~', "チルダ", USUAL},
    {U'¢', "セント", USUAL},
    {U'£', "ポンド", USUAL},
    {U'¥', "えんマーク", USUAL},
    {U'¦', "はだんせん", USUAL},
    {U'§', "せつ", USUAL},
    {U'¨', "ウムラウト", USUAL},
    {U'¬', "ひてい", USUAL},
    {U'°', "ど", USUAL},
    {U'±', "プラスマイナス", USUAL},
    {U'´', "アクサンテギュ", USUAL},
    {U'¶', "だんらく", USUAL},
    {U'\u00C5', "オングストローム", USUAL},
    {U'×', "かける", USUAL},
    {U'÷', "わる", USUAL},
    {U'‐', "ハイフン", USUAL},
    {U'―', "ダッシュ", USUAL},
    {U'‖', "へいこう", USUAL},
    {U'‘', "シングルクォート", USUAL},
    {U'’', "シングルクォートとじ", USUAL},
    {U'“', "ダブルクォート", USUAL},
    {U'”', "ダブルクォートとじ", USUAL},
    {U'†', "ダガー", USUAL},
    {U'‡', "ダブルダガー", USUAL},
    {U'‥', "にてんリーダー", USUAL},
    {U'…', "さんてんリーダー", USUAL},
    {U'‰', "パーミル", USUAL},
    {U'′', "ふん", USUAL},
    {U'″', "びょう", USUAL},
    {U'※', "こめじるし", USUAL},
    {U'℃', "せっしど", USUAL},
    {U'№', "ナンバー", USUAL},
    {U'℡', "でんわ", USUAL},
    {U'\u212B', "オングストローム", USUAL},
    {U'←', "ひだりやじるし", USUAL},
    {U'↑', "うえやじるし", USUAL},
    {U'→', "みぎやじるし", USUAL},
    {U'↓', "したやじるし", USUAL},
    {U'⇒', "ならば", USUAL},
    {U'⇔', "どうち", USUAL},
    {U'∀', "すべての", USUAL},
    {U'∂', "ラウンドディー", USUAL},
    {U'∃', "そんざいする", USUAL},
    {U'∇', "ナブラ", USUAL},
    {U'∈', "ぞくする", USUAL},
    {U'∋', "げんとして ふくむ", USUAL},
    {U'∑', "シグマ", USUAL},
    {U'−', "マイナス", USUAL},
    {U'√', "ルート", USUAL},
    {U'∝', "ひれい", USUAL},
    {U'∞', "むげんだい", USUAL},
    {U'∟', "ちょっかく", USUAL},
    {U'∠', "かく", USUAL},
    {U'∣', "たてぼう", USUAL},
    {U'∥', "へいこう", USUAL},
    {U'∧', "かつ", USUAL},
    {U'∨', "または", USUAL},
    {U'∩', "キャップ", USUAL},
    {U'∪', "カップ", USUAL},
    {U'∫', "インテグラル", USUAL},
    {U'∬', "にじゅうインテグラル", USUAL},
    {U'∮', "しゅうかいインテグラル", USUAL},
    {U'∴', "ゆえに", USUAL},
    {U'∵', "なぜならば", USUAL},
    {U'∽', "そうじ", USUAL},
    {U'≒', "ニアリーイコール", USUAL},
    {U'≠', "ノットイコール", USUAL},
    {U'≡', "ごうどう", USUAL},
    {U'≦', "しょうなりイコール", USUAL},
    {U'≧', "だいなりイコール", USUAL},
    {U'≪', "ひじょうに ちいさい", USUAL},
    {U'≫', "ひじょうに おおきい", USUAL},
    {U'⊂', "ぶぶんしゅうごう", USUAL},
    {U'⊃', "ちょうしゅうごう", USUAL},
    {U'⊆', "ぶぶんしゅうごう イコール", USUAL},
    {U'⊇', "ちょうしゅうごう イコール", USUAL},
    {U'⊥', "すいちょく", USUAL},
    {U'⊿', "さんかっけい", USUAL},
    {U'⌒', "こ", USUAL},
    {U'■', "くろしかく", USUAL},
    {U'□', "しかく", USUAL},
    {U'▲', "くろさんかく", USUAL},
    {U'△', "さんかく", USUAL},
    {U'▼', "くろぎゃくさんかく", USUAL},
    {U'▽', "ぎゃくさんかく", USUAL},
    {U'◆', "くろひしがた", USUAL},
    {U'◇', "ひしがた", USUAL},
    {U'○', "まる", USUAL},
    {U'◎', "にじゅうまる", USUAL},
    {U'●', "くろまる", USUAL},
    {U'◯', "おおきな まる", USUAL},
    {U'★', "くろぼし", USUAL},
    {U'☆', "しろぼし", USUAL},
    {U'♀', "めす", USUAL},
    {U'♂', "おす", USUAL},
    {U'♪', "おんぷ", USUAL},
    {U'♭', "フラット", USUAL},
    {U'♯', "おんがくの シャープ", USUAL},
    {U'　', "ぜんかくスペース", USUAL},
    {U'、', "とうてん", USUAL},
    {U'。', "くてん", USUAL},
    {U'〃', "おなじく", USUAL},
    {U'々', "おどりじ", USUAL},
    {U'〆', "しめ", USUAL},
    {U'〇', "まる", USUAL},
    {U'〈', "やまかっこ", USUAL},
    {U'〉', "やまかっことじ", USUAL},
    {U'《', "にじゅうやまかっこ", USUAL},
    {U'》', "にじゅうやまかっことじ", USUAL},
    {U'「', "かぎかっこ", USUAL},
    {U'」', "かぎかっことじ", USUAL},
    {U'『', "にじゅうかぎかっこ", USUAL},
    {U'』', "にじゅうかぎかっことじ", USUAL},
    {U'【', "すみつきかっこ", USUAL},
    {U'】', "すみつきかっことじ", USUAL},
    {U'〒', "ゆうびんきごう", USUAL},
    {U'〓', "げた", USUAL},
    {U'〔', "きっこうかっこ", USUAL},
    {U'〕', "きっこうかっことじ", USUAL},
    {U'〜', "なみせん", USUAL},
    {U'〝', "ダブルクォート", USUAL},
    {U'〟', "ダブルクォートとじ", USUAL},
    {U'〻', "にのじてん", USUAL},
    {U'゛', "だくてん", USUAL},
    {U'゜', "はんだくてん", USUAL},
    {U'ゝ', "ひらがなの おどりじ", USUAL},
    {U'ゞ', "ひらがなの だくてんつき おどりじ", USUAL},
    {U'ゟ', "より", USUAL},
    {U'゠', "にじゅうハイフン", USUAL},
    {U'・', "なかてん", USUAL},
    {U'ー', "ちょうおん", USUAL},
    {U'ヽ', "カタカナの おどりじ", USUAL},
    {U'ヾ', "カタカナの だくてんつき おどりじ", USUAL},
    {U'ヿ', "コト", USUAL},
    {U'㈱', "かぶしきがいしゃ", USUAL},
    {U'㈲', "ゆうげんがいしゃ", USUAL},
    {U'㈹', "だいひょう", USUAL},
    {U'㊤', "まるうえ", USUAL},
    {U'㊥', "まるなか", USUAL},
    {U'㊦', "まるした", USUAL},
    {U'㊧', "まるひだり", USUAL},
    {U'㊨', "まるみぎ", USUAL},
    {U'㌃', "アール", USUAL},
    {U'㌍', "カロリー", USUAL},
    {U'㌔', "キロ", USUAL},
    {U'㌘', "グラム", USUAL},
    {U'㌢', "センチ", USUAL},
    {U'㌣', "セント", USUAL},
    {U'㌦', "ドル", USUAL},
    {U'㌧', "トン", USUAL},
    {U'㌫', "パーセント", USUAL},
    {U'㌶', "ヘクタール", USUAL},
    {U'㌻', "ページ", USUAL},
    {U'㍉', "ミリ", USUAL},
    {U'㍊', "ミリバール", USUAL},
    {U'㍍', "メートル", USUAL},
    {U'㍑', "リットル", USUAL},
    {U'㍗', "ワット", USUAL},
    {U'㍻', "へいせい", USUAL},
    {U'㍼', "しょうわ", USUAL},
    {U'㍽', "たいしょう", USUAL},
    {U'㍾', "めいじ", USUAL},
    {U'㎎', "ミリグラム", USUAL},
    {U'㎏', "キログラム", USUAL},
    {U'㎜', "ミリメートル", USUAL},
    {U'㎝', "センチメートル", USUAL},
    {U'㎞', "キロメートル", USUAL},
    {U'㎡', "へいほうメートル", USUAL},
    {U'㏄', "シーシー", USUAL},
    {U'㏍', "ケーケー", USUAL},
    {U'仝', "どうじょう", USUAL},  // a symbol of JIS row 1, though among the kanji
    {U'－', "マイナス", USUAL},    // CP932's minus sign
    {U'～', "なみせん", USUAL},    // CP932's wave dash
    {U'｡', "くてん", HALF},
    {U'｢', "かぎかっこ", HALF},
    {U'｣', "かぎかっことじ", HALF},
    {U'､', "とうてん", HALF},
    {U'･', "なかてん", HALF},
    {U'ｰ', "ちょうおん", HALF},
    {U'ﾞ', "だくてん", HALF},
    {U'ﾟ', "はんだくてん", HALF},
    {U'￠', "セント", FULL},
    {U'￡', "ポンド", FULL},
    {U'￢', "ひてい", FULL},
    {U'￣', "オーバーライン", FULL},
    {U'￤', "はだんせん", FULL},
    {U'￥', "えんマーク", FULL},
};

// Starts at 1 so that each row has one before it to compare with. The >= refuses equal codes as
// well as descending ones, so a duplicate fails too.
constexpr bool in_code_order() {
  for (size_t i = 1; i < std::size(SYMBOLS); ++i)
    if (SYMBOLS[i - 1].code >= SYMBOLS[i].code) return false;
  return true;
}
// A row put in the wrong place stops the build here; otherwise the binary search could miss it or
// its neighbours at run time.
static_assert(in_code_order(), "SYMBOLS must be in code order, each code once");

// Ranges said by a rule: box drawing, and numbers in a circle or as Roman numerals.
constexpr char32_t BOX_DRAWING_FIRST = 0x2500;
// Inclusive, unlike the numbered ranges below, which are a first code and a count.
constexpr char32_t BOX_DRAWING_LAST = 0x257F;
constexpr char32_t CIRCLED_ONE = 0x2460;      // ① .. ⑳
constexpr char32_t ROMAN_ONE = 0x2160;        // Ⅰ .. Ⅻ
constexpr char32_t SMALL_ROMAN_ONE = 0x2170;  // ⅰ .. ⅻ
// With 20 the range is U+2460 .. U+2473; the next code point gets no name from this rule.
constexpr unsigned CIRCLED_COUNT = 20;
// Serves both sets of numerals: U+2160 .. U+216B and U+2170 .. U+217B. The four code points
// between them, U+216C .. U+216F, match neither rule.
constexpr unsigned ROMAN_COUNT = 12;
// The full-width forms of ASCII: U+FF01 .. U+FF5E, each FULL_WIDTH_OFFSET above its ASCII.
constexpr char32_t FULL_WIDTH_FIRST = 0xFF01;
constexpr char32_t FULL_WIDTH_LAST = 0xFF5E;
// For example ＠ is U+FF20, and 0xFF20 - 0xFEE0 = 0x40, which is @.
constexpr char32_t FULL_WIDTH_OFFSET = 0xFEE0;

// Finds the row of exactly this code, or null. The pointer leads into the constant table, so it
// stays valid for the whole run and nobody frees it.
const Symbol* table_symbol(char32_t c) {
  const auto it = std::lower_bound(std::begin(SYMBOLS), std::end(SYMBOLS), c,
                                   [](const Symbol& s, char32_t code) { return s.code < code; });
  // lower_bound stops at the first row whose code is not below c, which may be a later symbol or
  // the end. The digit 0 (U+0030), for example, lands on the row of the colon (U+003A) and gives
  // null. The end test must come first, as the end cannot be read.
  return it != std::end(SYMBOLS) && it->code == c ? it : nullptr;
}

}  // namespace

// Takes any code point. The rules are tried from the most particular to the most general, and the
// first match decides both name and width.
SymbolName symbol_name(char32_t c) {
  // Must come before the full-width rule: － and ～ have rows of their own, マイナス and なみせん, while the
  // rule would call them ハイフン and チルダ from their ASCII forms.
  if (const Symbol* s = table_symbol(c)) return {s->name, s->width};
  if (c >= BOX_DRAWING_FIRST && c <= BOX_DRAWING_LAST) return {"けいせん", USUAL};
  // The + 1 turns the distance from the first code into the number shown: ③ is U+2462, so 2 + 1 =
  // 3 goes to number_in_kana, after まる. The lower bound is tested first, so the unsigned
  // subtraction cannot wrap.
  if (c >= CIRCLED_ONE && c < CIRCLED_ONE + CIRCLED_COUNT)
    return {std::string("まる") + number_in_kana(c - CIRCLED_ONE + 1), USUAL};
  // Ⅳ is U+2163, so 3 + 1 = 4 is the number said. The blank at the end of the prefix keeps it
  // apart from the number.
  if (c >= ROMAN_ONE && c < ROMAN_ONE + ROMAN_COUNT)
    return {std::string("ローマすうじの ") + number_in_kana(c - ROMAN_ONE + 1), USUAL};
  // Same count as the capitals, with こもじの in front so that ⅳ and Ⅳ are told apart by ear.
  if (c >= SMALL_ROMAN_ONE && c < SMALL_ROMAN_ONE + ROMAN_COUNT)
    return {std::string("こもじの ローマすうじの ") + number_in_kana(c - SMALL_ROMAN_ONE + 1),
            USUAL};
  if (c >= FULL_WIDTH_FIRST && c <= FULL_WIDTH_LAST) {
    // Takes only the name from the ASCII row and sets FULL itself, because that row says USUAL.
    // Full-width letters and digits are in this range too, but their ASCII forms have no row, so Ａ
    // drops through to the empty result.
    if (const Symbol* s = table_symbol(c - FULL_WIDTH_OFFSET)) return {s->name, FULL};
  }
  // An empty name with the USUAL width means no symbol was found; callers have to test the name,
  // as the width alone does not show it.
  return {};
}
