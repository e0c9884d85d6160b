/*
 * Says a number with its counter in katakana. A constant table gives each counter its usual kana,
 * the changes it makes by the last word of the number, and the numbers that have a reading of
 * their own. counter_reading() tries those whole readings first, by exact value; failing that it
 * splits the number into a head and a last word and lets at most one change alter that word, the
 * counter's kana, or both. The tail is added last on both paths. The rows hold pointers and spans
 * into the constant arrays above them, so nothing here changes between calls.
 */
#include "readings/counter_readings.h"

namespace {

using E = NumberEnd;
using F = NumberForm;

// Counters that begin with k (件, 回, 個, ヶ月): イッケン, ロッケン, ハッケン, ジュッケン,
// ヒャッケン.
constexpr CounterChange K_CHANGES[] = {
    {.end = E::ONE, .form = F::DOUBLED, .number_word = nullptr, .counter_kana = nullptr},
    {.end = E::SIX, .form = F::DOUBLED, .number_word = nullptr, .counter_kana = nullptr},
    {.end = E::EIGHT, .form = F::DOUBLED, .number_word = nullptr, .counter_kana = nullptr},
    {.end = E::TEN, .form = F::DOUBLED, .number_word = nullptr, .counter_kana = nullptr},
    {.end = E::HUNDRED, .form = F::DOUBLED, .number_word = nullptr, .counter_kana = nullptr},
};

// Counters that begin with s or t (冊, 歳, 通, 週): イッサツ, ハッサツ, ジュッサツ.
constexpr CounterChange S_T_CHANGES[] = {
    {.end = E::ONE, .form = F::DOUBLED, .number_word = nullptr, .counter_kana = nullptr},
    {.end = E::EIGHT, .form = F::DOUBLED, .number_word = nullptr, .counter_kana = nullptr},
    {.end = E::TEN, .form = F::DOUBLED, .number_word = nullptr, .counter_kana = nullptr},
};

// 4 is ヨ before them: ヨネン, ヨニン, ヨエン.
constexpr CounterChange FOUR_YO_CHANGES[] = {
    {.end = E::FOUR, .form = F::REPLACED, .number_word = "ヨ", .counter_kana = nullptr},
};

// The hours: ヨジ, シチジ, クジ.
constexpr CounterChange HOUR_CHANGES[] = {
    {.end = E::FOUR, .form = F::REPLACED, .number_word = "ヨ", .counter_kana = nullptr},
    {.end = E::SEVEN, .form = F::REPLACED, .number_word = "シチ", .counter_kana = nullptr},
    {.end = E::NINE, .form = F::REPLACED, .number_word = "ク", .counter_kana = nullptr},
};

// The months: シガツ, シチガツ, クガツ.
constexpr CounterChange MONTH_CHANGES[] = {
    {.end = E::FOUR, .form = F::REPLACED, .number_word = "シ", .counter_kana = nullptr},
    {.end = E::SEVEN, .form = F::REPLACED, .number_word = "シチ", .counter_kana = nullptr},
    {.end = E::NINE, .form = F::REPLACED, .number_word = "ク", .counter_kana = nullptr},
};

// 分: フン after 2, 5, 7 and 9, プン after the others.
constexpr CounterChange MINUTE_CHANGES[] = {
    {.end = E::ONE, .form = F::DOUBLED, .number_word = nullptr, .counter_kana = "プン"},
    {.end = E::THREE, .form = F::SAME, .number_word = nullptr, .counter_kana = "プン"},
    {.end = E::FOUR, .form = F::SAME, .number_word = nullptr, .counter_kana = "プン"},
    {.end = E::SIX, .form = F::DOUBLED, .number_word = nullptr, .counter_kana = "プン"},
    {.end = E::EIGHT, .form = F::DOUBLED, .number_word = nullptr, .counter_kana = "プン"},
    {.end = E::TEN, .form = F::DOUBLED, .number_word = nullptr, .counter_kana = "プン"},
    {.end = E::HUNDRED, .form = F::DOUBLED, .number_word = nullptr, .counter_kana = "プン"},
    {.end = E::THOUSAND, .form = F::SAME, .number_word = nullptr, .counter_kana = "プン"},
    {.end = E::MAN, .form = F::SAME, .number_word = nullptr, .counter_kana = "プン"},
};

// 本: イッポン, サンボン, ロッポン, ハッポン, ジュッポン, センボン.
constexpr CounterChange HON_CHANGES[] = {
    {.end = E::ONE, .form = F::DOUBLED, .number_word = nullptr, .counter_kana = "ポン"},
    {.end = E::THREE, .form = F::SAME, .number_word = nullptr, .counter_kana = "ボン"},
    {.end = E::SIX, .form = F::DOUBLED, .number_word = nullptr, .counter_kana = "ポン"},
    {.end = E::EIGHT, .form = F::DOUBLED, .number_word = nullptr, .counter_kana = "ポン"},
    {.end = E::TEN, .form = F::DOUBLED, .number_word = nullptr, .counter_kana = "ポン"},
    {.end = E::HUNDRED, .form = F::DOUBLED, .number_word = nullptr, .counter_kana = "ポン"},
    {.end = E::THOUSAND, .form = F::SAME, .number_word = nullptr, .counter_kana = "ボン"},
    {.end = E::MAN, .form = F::SAME, .number_word = nullptr, .counter_kana = "ボン"},
};

// 杯: イッパイ, サンバイ, ロッパイ, ハッパイ, ジュッパイ, センバイ.
constexpr CounterChange HAI_CHANGES[] = {
    {.end = E::ONE, .form = F::DOUBLED, .number_word = nullptr, .counter_kana = "パイ"},
    {.end = E::THREE, .form = F::SAME, .number_word = nullptr, .counter_kana = "バイ"},
    {.end = E::SIX, .form = F::DOUBLED, .number_word = nullptr, .counter_kana = "パイ"},
    {.end = E::EIGHT, .form = F::DOUBLED, .number_word = nullptr, .counter_kana = "パイ"},
    {.end = E::TEN, .form = F::DOUBLED, .number_word = nullptr, .counter_kana = "パイ"},
    {.end = E::HUNDRED, .form = F::DOUBLED, .number_word = nullptr, .counter_kana = "パイ"},
    {.end = E::THOUSAND, .form = F::SAME, .number_word = nullptr, .counter_kana = "バイ"},
    {.end = E::MAN, .form = F::SAME, .number_word = nullptr, .counter_kana = "バイ"},
};

// The days of the month. Counted days (日間, 日目) share all but the first: one day is
// イチニチ, said as the number and ニチ.
constexpr WholeReading DAYS[] = {
    {.number = 1, .kana = "ツイタチ"},        {.number = 2, .kana = "フツカ"},
    {.number = 3, .kana = "ミッカ"},          {.number = 4, .kana = "ヨッカ"},
    {.number = 5, .kana = "イツカ"},          {.number = 6, .kana = "ムイカ"},
    {.number = 7, .kana = "ナノカ"},          {.number = 8, .kana = "ヨウカ"},
    {.number = 9, .kana = "ココノカ"},        {.number = 10, .kana = "トオカ"},
    {.number = 14, .kana = "ジュウヨッカ"},   {.number = 20, .kana = "ハツカ"},
    {.number = 24, .kana = "ニジュウヨッカ"},
};
// Drops the first row of DAYS by position, so the row for 1 must stay first there: a row put
// before it would be dropped in its place, and 1日間 would be said with ツイタチ. With no row for 1,
// counter_reading() goes on to the number and ニチ.
constexpr std::span<const WholeReading> COUNTED_DAYS = std::span(DAYS).subspan(1);

// Matched on the whole value, so 11 or 21 people do not take these: they are said as the number
// and ニン, and 4 gets ヨ from FOUR_YO_CHANGES.
constexpr WholeReading PEOPLE[] = {{.number = 1, .kana = "ヒトリ"},
                                   {.number = 2, .kana = "フタリ"}};
// Holds for 20 alone. Other ages fall through to S_T_CHANGES, as 8歳 ハッサイ does.
constexpr WholeReading AGES[] = {{.number = 20, .kana = "ハタチ"}};

// For a counter with a word after it, that word's kana stands apart in `tail`, because a change
// may replace the whole of `kana`: 3分間 is サン, then プン in place of フン, then カン. Were フンカン all in
// `kana`, the change would lose カン. It also lets 分 and 分間 share one list of changes. A row without
// a tail needs "" and not null, since the tail is appended as a C string. Empty `changes` leave
// the number's last word and the counter's kana as they are.
constexpr Counter COUNTERS[] = {
    {.text = "月", .kana = "ガツ", .tail = "", .changes = MONTH_CHANGES, .wholes = {}},
    {.text = "ヶ月", .kana = "カゲツ", .tail = "", .changes = K_CHANGES, .wholes = {}},
    {.text = "カ月", .kana = "カゲツ", .tail = "", .changes = K_CHANGES, .wholes = {}},
    {.text = "ヵ月", .kana = "カゲツ", .tail = "", .changes = K_CHANGES, .wholes = {}},
    {.text = "か月", .kana = "カゲツ", .tail = "", .changes = K_CHANGES, .wholes = {}},
    {.text = "日", .kana = "ニチ", .tail = "", .changes = {}, .wholes = DAYS},
    {.text = "日間", .kana = "ニチ", .tail = "カン", .changes = {}, .wholes = COUNTED_DAYS},
    {.text = "日目", .kana = "ニチ", .tail = "メ", .changes = {}, .wholes = COUNTED_DAYS},
    {.text = "年", .kana = "ネン", .tail = "", .changes = FOUR_YO_CHANGES, .wholes = {}},
    {.text = "年間", .kana = "ネン", .tail = "カン", .changes = FOUR_YO_CHANGES, .wholes = {}},
    {.text = "週", .kana = "シュウ", .tail = "", .changes = S_T_CHANGES, .wholes = {}},
    {.text = "週間", .kana = "シュウ", .tail = "カン", .changes = S_T_CHANGES, .wholes = {}},
    {.text = "時", .kana = "ジ", .tail = "", .changes = HOUR_CHANGES, .wholes = {}},
    {.text = "時間", .kana = "ジ", .tail = "カン", .changes = HOUR_CHANGES, .wholes = {}},
    {.text = "時半", .kana = "ジ", .tail = "ハン", .changes = HOUR_CHANGES, .wholes = {}},
    {.text = "分", .kana = "フン", .tail = "", .changes = MINUTE_CHANGES, .wholes = {}},
    {.text = "分間", .kana = "フン", .tail = "カン", .changes = MINUTE_CHANGES, .wholes = {}},
    {.text = "秒", .kana = "ビョウ", .tail = "", .changes = {}, .wholes = {}},
    {.text = "秒間", .kana = "ビョウ", .tail = "カン", .changes = {}, .wholes = {}},
    {.text = "件", .kana = "ケン", .tail = "", .changes = K_CHANGES, .wholes = {}},
    {.text = "件目", .kana = "ケン", .tail = "メ", .changes = K_CHANGES, .wholes = {}},
    {.text = "件中", .kana = "ケン", .tail = "チュウ", .changes = K_CHANGES, .wholes = {}},
    {.text = "行", .kana = "ギョウ", .tail = "", .changes = {}, .wholes = {}},
    {.text = "行目", .kana = "ギョウ", .tail = "メ", .changes = {}, .wholes = {}},
    {.text = "行中", .kana = "ギョウ", .tail = "チュウ", .changes = {}, .wholes = {}},
    {.text = "段", .kana = "ダン", .tail = "", .changes = {}, .wholes = {}},
    {.text = "段目", .kana = "ダン", .tail = "メ", .changes = {}, .wholes = {}},
    {.text = "回", .kana = "カイ", .tail = "", .changes = K_CHANGES, .wholes = {}},
    {.text = "個", .kana = "コ", .tail = "", .changes = K_CHANGES, .wholes = {}},
    {.text = "ヶ所", .kana = "カショ", .tail = "", .changes = K_CHANGES, .wholes = {}},
    {.text = "人", .kana = "ニン", .tail = "", .changes = FOUR_YO_CHANGES, .wholes = PEOPLE},
    {.text = "番", .kana = "バン", .tail = "", .changes = {}, .wholes = {}},
    {.text = "番目", .kana = "バン", .tail = "メ", .changes = {}, .wholes = {}},
    {.text = "号", .kana = "ゴウ", .tail = "", .changes = {}, .wholes = {}},
    {.text = "通", .kana = "ツウ", .tail = "", .changes = S_T_CHANGES, .wholes = {}},
    {.text = "枚", .kana = "マイ", .tail = "", .changes = {}, .wholes = {}},
    {.text = "本", .kana = "ホン", .tail = "", .changes = HON_CHANGES, .wholes = {}},
    {.text = "杯", .kana = "ハイ", .tail = "", .changes = HAI_CHANGES, .wholes = {}},
    {.text = "歳", .kana = "サイ", .tail = "", .changes = S_T_CHANGES, .wholes = AGES},
    {.text = "円", .kana = "エン", .tail = "", .changes = FOUR_YO_CHANGES, .wholes = {}},
    {.text = "台", .kana = "ダイ", .tail = "", .changes = {}, .wholes = {}},
    {.text = "冊", .kana = "サツ", .tail = "", .changes = S_T_CHANGES, .wholes = {}},
};

// The counter's change for this end of a number, or null when it makes none: 6冊 finds no row for
// SIX in S_T_CHANGES, so both number and counter keep their usual kana. The first match wins, so a
// second row for the same end would have no effect. The pointer leads into the constant change
// table, not into `counter`, and stays valid after the call.
const CounterChange* change_for(const Counter& counter, NumberEnd end) {
  for (const CounterChange& c : counter.changes)
    if (c.end == end) return &c;
  return nullptr;
}

// The last word alone, without the head, which counter_reading() has already written.
// `number_word` is read for REPLACED and for no other form, so the other rows can leave it null.
std::string changed_last_word(const NumberKana& number, const CounterChange& change) {
  switch (change.form) {
    case NumberForm::SAME: return number.last;
    case NumberForm::DOUBLED: return number_word_doubled(number.last);
    // A REPLACED row must name its word: a std::string cannot be built from null.
    case NumberForm::REPLACED: return change.number_word;
  }
  // The cases above return for every named form; this gives a result for a value outside them and
  // keeps the word unchanged.
  return number.last;
}

}  // namespace

// The span looks into a constant table, so it can be kept for as long as the program runs. Rows
// are not sorted by length: 日 stands before 日間, and a search that stopped at the first text to fit
// would leave 間 over.
std::span<const Counter> counters() { return COUNTERS; }

// For 13本 the head is ジュウ and the last word サン; the THREE row of HON_CHANGES keeps サン and gives
// ボン, so the result is ジュウサンボン. `out` is replaced, not added to, and must not be null when a
// reading is found.
bool counter_reading(uint64_t value, const Counter& counter, std::string* out) {
  // These come before the number is split, or 20日 would be said as the number and ニチ. The value
  // must match in full: 24 does not take the row for 4, which is why DAYS has rows for 14 and 24
  // as well. A counter with no such readings has an empty span and skips the loop.
  for (const WholeReading& w : counter.wholes) {
    if (w.number == value) {
      *out = std::string(w.kana) + counter.tail;
      // The tail is added here too, as `kana` covers just the number and the counter: 2日間 is フツカ
      // and カン.
      return true;
    }
  }
  NumberKana number;
  // Nothing has been written to `out` yet, so on failure the caller's string is as it was.
  if (!number_kana(value, &number)) return false;
  // A change can touch one part and leave the other: for 4月 the word becomes シ and ガツ stays, as
  // `counter_kana` is null; for 3本 the word stays サン and ホン becomes ボン; for 1本 both change, to イッ
  // and ポン. With no change at all, the usual word and kana are joined.
  const CounterChange* change = change_for(counter, number.end);
  *out = number.head;
  *out += change ? changed_last_word(number, *change) : number.last;
  *out += change && change->counter_kana ? change->counter_kana : counter.kana;
  *out += counter.tail;
  return true;
}
