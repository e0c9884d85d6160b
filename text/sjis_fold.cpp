/*
 * Goes the opposite way from fold_sjis_char: given a unit, it lists the byte strings that fold to
 * it. Letters and digits are worked out by arithmetic that must agree with the ranges in
 * fold_sjis_char. For half-width katakana, unit_forms runs fold_sjis_char itself over the bytes,
 * so a change to the table reaches both directions.
 */
#include "text/sjis_fold.h"

// Indexed by byte less A1h; voicing adds to the entry, so B6h gives 834Ah and B6h DEh gives 834Bh.
const uint16_t HALF_WIDTH_KANA_UNITS[63] = {
    0x8142, 0x8175, 0x8176, 0x8141, 0x8145,  // ｡｢｣､･
    0x8392,                                  // ｦ
    0x8340, 0x8342, 0x8344, 0x8346, 0x8348,  // ｧｨｩｪｫ
    0x8383, 0x8385, 0x8387, 0x8362,          // ｬｭｮｯ
    0x815B,                                  // ｰ
    0x8341, 0x8343, 0x8345, 0x8347, 0x8349,  // ｱｲｳｴｵ
    0x834A, 0x834C, 0x834E, 0x8350, 0x8352,  // ｶｷｸｹｺ
    0x8354, 0x8356, 0x8358, 0x835A, 0x835C,  // ｻｼｽｾｿ
    0x835E, 0x8360, 0x8363, 0x8365, 0x8367,  // ﾀﾁﾂﾃﾄ
    0x8369, 0x836A, 0x836B, 0x836C, 0x836D,  // ﾅﾆﾇﾈﾉ
    0x836E, 0x8371, 0x8374, 0x8377, 0x837A,  // ﾊﾋﾌﾍﾎ
    0x837D, 0x837E, 0x8380, 0x8381, 0x8382,  // ﾏﾐﾑﾒﾓ
    0x8384, 0x8386, 0x8388,                  // ﾔﾕﾖ
    0x8389, 0x838A, 0x838B, 0x838C, 0x838D,  // ﾗﾘﾙﾚﾛ
    0x838F, 0x8393,                          // ﾜﾝ
    0x814A, 0x814B,                          // ﾞﾟ
};

namespace {

void add_form(UnitForms& f, unsigned first, int second = -1) {
  // A form beyond MAX_FORMS is dropped silently, which keeps the writes inside the arrays.
  if (f.count == UnitForms::MAX_FORMS) return;
  f.bytes[f.count][0] = static_cast<unsigned char>(first);
  f.bytes[f.count][1] = static_cast<unsigned char>(second < 0 ? 0 : second);
  f.length[f.count] = second < 0 ? 1 : 2;
  ++f.count;
}

}  // namespace

UnitForms unit_forms(uint16_t unit) {
  UnitForms f;
  // Letters fill all four places: 'b' gives 62h, 42h, 8282h and 8261h.
  if (unit >= 'a' && unit <= 'z') {
    add_form(f, unit);
    add_form(f, unit - 0x20u);
    add_form(f, 0x82, 0x81 + (unit - 'a'));
    add_form(f, 0x82, 0x60 + (unit - 'a'));
    return f;
  }
  if (unit >= '0' && unit <= '9') {
    add_form(f, unit);
    add_form(f, 0x82, 0x4F + (unit - '0'));
    return f;
  }
  if (unit < 0x100) {
    add_form(f, unit);
    return f;
  }
  // The pairs of the character: the unit is its preferred form.
  const Cp932Forms pairs = cp932_forms(unit);
  for (int k = 0; k < pairs.count; ++k) add_form(f, pairs.codes[k] >> 8, pairs.codes[k] & 0xFF);
  // The half-width forms that fold to this unit.
  for (unsigned b = 0xA1; b <= 0xDF; ++b) {
    const unsigned char alone[1] = {static_cast<unsigned char>(b)};
    const unsigned char voiced[2] = {static_cast<unsigned char>(b), 0xDE};
    const unsigned char half_voiced[2] = {static_cast<unsigned char>(b), 0xDF};
    if (fold_sjis_char(alone, 1).unit == unit) add_form(f, b);
    // A mark that does not combine leaves length 1 and the unit of b alone; without the length
    // test, b plus the mark would be listed as a form of that plain unit.
    if (fold_sjis_char(voiced, 2).length == 2 && fold_sjis_char(voiced, 2).unit == unit)
      add_form(f, b, 0xDE);
    if (fold_sjis_char(half_voiced, 2).length == 2 && fold_sjis_char(half_voiced, 2).unit == unit)
      add_form(f, b, 0xDF);
  }
  return f;
}
