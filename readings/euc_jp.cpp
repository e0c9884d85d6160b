#include "readings/euc_jp.h"

namespace {

// The first code point of each kana row of JIS X 0208; cell n (from 1) is that plus n - 1.
constexpr char32_t HIRAGANA_ROW_START = 0x3041;   // ぁ, row 4 (24h)
constexpr char32_t KATAKANA_ROW_START = 0x30A1;   // ァ, row 5 (25h)
constexpr unsigned HIRAGANA_CELLS = 83;           // ぁ .. ん
constexpr unsigned KATAKANA_CELLS = 86;           // ァ .. ヶ
constexpr unsigned JIS_PROLONGED_SOUND = 0x213C;  // ー

bool euc_byte(unsigned char b) { return b >= 0xA1 && b <= 0xFE; }

}  // namespace

EucChar next_euc_char(std::string_view s, size_t* pos) {
  const size_t i = *pos;
  const auto b0 = static_cast<unsigned char>(s[i]);
  *pos = i + 1;
  if (b0 < 0x80) return {EucChar::ASCII, b0};
  if (b0 == 0x8E || b0 == 0x8F) {
    // Half-width katakana (two bytes) and JIS X 0212 (three): stepped over whole when
    // they are well formed.
    const size_t length = b0 == 0x8E ? 2 : 3;
    if (s.size() - i >= length) {
      bool whole = true;
      for (size_t k = 1; k < length; ++k)
        whole = whole && static_cast<unsigned char>(s[i + k]) >= 0xA1;
      if (whole) *pos = i + length;
    }
    return {EucChar::OTHER, 0};
  }
  if (!euc_byte(b0) || s.size() - i < 2) return {EucChar::OTHER, 0};
  const auto b1 = static_cast<unsigned char>(s[i + 1]);
  if (!euc_byte(b1)) return {EucChar::OTHER, 0};
  *pos = i + 2;
  return {EucChar::JIS, (static_cast<unsigned>(b0 & 0x7F) << 8) | (b1 & 0x7Fu)};
}

char32_t kana_of_jis(unsigned jis) {
  const unsigned row = jis >> 8;
  const unsigned cell = (jis & 0xFF) - 0x20;
  if (jis == JIS_PROLONGED_SOUND) return 0x30FC;
  if (row == 0x24 && cell >= 1 && cell <= HIRAGANA_CELLS) return HIRAGANA_ROW_START + cell - 1;
  if (row == 0x25 && cell >= 1 && cell <= KATAKANA_CELLS) return KATAKANA_ROW_START + cell - 1;
  return 0;
}

size_t jis_slot(unsigned jis) {
  const unsigned row = jis >> 8;
  const unsigned cell = jis & 0xFF;
  if (row < 0x21 || row > 0x7E || cell < 0x21 || cell > 0x7E) return JIS_NO_SLOT;
  return (row - 0x21) * 94 + (cell - 0x21);
}
