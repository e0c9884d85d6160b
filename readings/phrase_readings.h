// Words of the viewer's own texts and of the logs' world that the IPA dictionary reads
// otherwise than they are meant here: 行 is read クダリ, where it is a line (ギョウ);
// 下矢印 シモヤジルシ; 管理人 カンリジン. Their readings come from this table instead.
//
// A phrase is taken only where it is whole words of the analysis, so that 次の行 is not
// found in 次の行動 nor 前の行 in 直前の行; where a phrase is a word that is wrong only in
// one of its readings (行 as クダリ, not as the ユキ of 大阪行), `misread` names that one.
#pragma once

#include <span>

struct PhraseReading {
  const char* text;     // as written (UTF-8), whole words of the analysis
  const char* misread;  // the dictionary's reading that is wrong, null for any
  const char* kana;     // the reading to say instead, in katakana
};

// Every phrase. Where two begin at the same word, the reader takes the longer.
std::span<const PhraseReading> phrase_readings();
