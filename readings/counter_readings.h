// The counters read after a number, with the sound changes each makes: 5月 5ガツ but 4月
// シガツ, 1件 イッケン, 3本 サンボン, 10分 ジュップン, 1人 ヒトリ, 10日 トオカ. A number
// with a counter is said wholly in katakana (number_kana.h), since the stock voice says
// the digit 4 as シ and 100 as イチヒャク.
//
// One table holds them. A counter's reading is, in order: a reading of the whole for the
// numbers that have one of their own (日, 人); else the number with its last word as the
// counter changes it (doubled イッ, or another word: ヨ of 4時) and the counter's kana as
// it changes after that word (プン, ボン); else the number and the counter's kana.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "readings/number_kana.h"

enum class NumberForm {
  SAME,     // the number's last word as it is
  DOUBLED,  // its doubled form (number_word_doubled): イッ, ロッ, ハッ, ジュッ, ヒャッ
  REPLACED  // the word `number_word` instead: ヨ of 4時, シ of 4月
};

// What a counter changes after a number whose last word is `end`.
struct CounterChange {
  NumberEnd end;
  NumberForm form;
  const char* number_word;   // for REPLACED, else null
  const char* counter_kana;  // the counter's kana after it, null for its usual kana
};

// A number with a reading of its own before the counter: 1日 ツイタチ.
struct WholeReading {
  uint64_t number;
  const char* kana;  // the number and the counter together
};

// A counter, or a counter with a word after it that MeCab keeps in one piece with it
// (時間, 分間, 番目): the word's kana is the tail, after what the counter makes of the
// number (4時間 ヨジカン, 1日間 イチニチカン).
struct Counter {
  const char* text;  // as written after the number: 件, 時間, ヶ月
  const char* kana;  // the counter's usual reading
  const char* tail;  // the kana of the word after the counter, "" for none
  std::span<const CounterChange> changes;
  std::span<const WholeReading> wholes;  // wholes[].kana is before the tail
};

// Every counter. Where one begins another (件目, 件), the reader takes the longer.
std::span<const Counter> counters();

// `value` and `counter` said in katakana; false when the number is too large to say
// (see NUMBER_KANA_LIMIT).
bool counter_reading(uint64_t value, const Counter& counter, std::string* out);
