#include "readings/phrase_readings.h"

namespace {

constexpr PhraseReading PHRASES[] = {
    // The names of the arrow keys.
    {.text = "上矢印", .misread = nullptr, .kana = "ウエヤジルシ"},
    {.text = "下矢印", .misread = nullptr, .kana = "シタヤジルシ"},
    {.text = "左矢印", .misread = nullptr, .kana = "ヒダリヤジルシ"},
    {.text = "右矢印", .misread = nullptr, .kana = "ミギヤジルシ"},
    // Lines of a message.
    {.text = "前の行", .misread = nullptr, .kana = "マエノギョウ"},
    {.text = "次の行", .misread = nullptr, .kana = "ツギノギョウ"},
    {.text = "行", .misread = "クダリ", .kana = "ギョウ"},
    {.text = "行数", .misread = nullptr, .kana = "ギョウスウ"},
    {.text = "何行", .misread = nullptr, .kana = "ナンギョウ"},
    {.text = "一行", .misread = "イッコウ", .kana = "イチギョウ"},
    // The names of brackets.
    {.text = "右角かっこ", .misread = nullptr, .kana = "ミギカクカッコ"},
    {.text = "左角かっこ", .misread = nullptr, .kana = "ヒダリカクカッコ"},
    {.text = "中かっこ", .misread = nullptr, .kana = "ナカカッコ"},
    // The help window and the messages.
    {.text = "絞込", .misread = nullptr, .kana = "シボリコミ"},
    {.text = "開けません", .misread = nullptr, .kana = "ヒラケマセン"},
    {.text = "全", .misread = "チョン", .kana = "ゼン"},
    {.text = "声", .misread = "ゴエ", .kana = "コエ"},
    // The mark 〇 alone (not the zero of 二〇〇六), which the dictionary reads as itself.
    {.text = "〇", .misread = "〇", .kana = "マル"},
    // The logs' world.
    {.text = "管理人", .misread = nullptr, .kana = "カンリニン"},
    {.text = "既読", .misread = nullptr, .kana = "キドク"},
};

}  // namespace

std::span<const PhraseReading> phrase_readings() { return PHRASES; }
