// The characters CP932 holds in more than one pair, and the form it prefers of each.
//
// The code page has some characters twice or three times: nine symbols of NEC row 13
// (87h) are also in JIS row 2 (≒≡∫√⊥∠∵∩∪), the NEC-selected IBM rows EDh-EEh repeat
// the IBM rows FAh-FCh (髙 is EEh E0h and FBh FCh), and the IBM rows repeat a few of
// NEC row 13 and of JIS row 2 (Ⅰ-Ⅹ, №, ℡, ㈱; ∵, and ￢, which is also EEh F9h). The
// forms of one character are one Unicode character, and the preferred form is the pair
// CP932 writes that character back as: JIS row 2, then NEC row 13, then the IBM rows.
// Everything is read from the CP932 table of text/sjis.h, built once as it is first
// needed; any thread may ask.
#pragma once

#include <cstdint>

// A pair as one code: lead << 8 | trail.
using Cp932Code = uint16_t;

// Whether a pair with this lead byte may be a form CP932 does not prefer: NEC row 13
// (87h), the NEC-selected IBM rows (EDh, EEh) and the first IBM row (FAh). A cheap test
// before cp932_preferred_form, for text searched pair by pair.
inline bool may_be_unpreferred_form(unsigned char lead) {
  return lead == 0x87 || lead == 0xED || lead == 0xEE || lead == 0xFA;
}

// The form CP932 prefers of the character of `code`: `code` itself for a character held
// once, and for a pair that is no character.
Cp932Code cp932_preferred_form(Cp932Code code);

// Every pair of the character of `code`, the preferred form first.
struct Cp932Forms {
  static constexpr int MAX_FORMS = 3;
  Cp932Code codes[MAX_FORMS];
  int count = 0;
};
Cp932Forms cp932_forms(Cp932Code code);
