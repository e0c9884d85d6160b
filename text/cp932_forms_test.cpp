#include "text/cp932_forms.h"

#include <gtest/gtest.h>
#include <string>

#include "text/sjis.h"
#include "text/sjis_fold.h"

namespace {

TEST(Cp932Forms, TheFormsOfACharacterAndTheOneCp932Prefers) {
  const struct {
    const char* what;
    Cp932Forms forms;  // the preferred one first
  } cases[] = {
      {"髙: NEC-selected IBM row, IBM row", {{0xFBFC, 0xEEE0}, 2}},
      {"纊: the first of the NEC-selected IBM rows", {{0xFA5C, 0xED40}, 2}},
      {"ⅰ: small Roman numerals of both IBM forms", {{0xFA40, 0xEEEF}, 2}},
      {"Ⅰ: NEC row 13 before the IBM row", {{0x8754, 0xFA4A}, 2}},
      {"№", {{0x8782, 0xFA59}, 2}},
      {"≒: JIS row 2 before NEC row 13", {{0x81E0, 0x8790}, 2}},
      {"∪", {{0x81BE, 0x879C}, 2}},
      {"∵: three forms", {{0x81E6, 0x879A, 0xFA5B}, 3}},
      {"￢: three forms", {{0x81CA, 0xEEF9, 0xFA54}, 3}},
      {"∮ is in NEC row 13 alone", {{0x8793}, 1}},
      {"∟", {{0x8798}, 1}},
      {"あ", {{0x82A0}, 1}},
      {"a pair that is no character", {{0xEABE}, 1}},
  };
  for (const auto& c : cases) {
    for (int k = 0; k < c.forms.count; ++k) {
      const Cp932Code code = c.forms.codes[k];
      EXPECT_EQ(cp932_preferred_form(code), c.forms.codes[0]) << c.what;
      const Cp932Forms got = cp932_forms(code);
      ASSERT_EQ(got.count, c.forms.count) << c.what;
      for (int j = 0; j < got.count; ++j) EXPECT_EQ(got.codes[j], c.forms.codes[j]) << c.what;
    }
  }
}

// Over every pair: the forms of a character are one character (one UTF-8 text), each
// form is among them, and a pair that CP932 writes back otherwise is a form it does not
// prefer, with a lead byte may_be_unpreferred_form names.
TEST(Cp932Forms, EveryPairIsAmongTheFormsOfItsCharacter) {
  int unpreferred = 0;
  for (unsigned b = 0x81; b <= 0xFC; ++b) {
    for (unsigned t = 0x40; t <= 0xFC; ++t) {
      const auto code = static_cast<Cp932Code>(b << 8 | t);
      const Cp932Forms forms = cp932_forms(code);
      const auto text = [](Cp932Code c) {
        const char pair[2] = {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
        return sjis_to_utf8(std::string(pair, 2));
      };
      bool found = false;
      for (int k = 0; k < forms.count; ++k) {
        found = found || forms.codes[k] == code;
        EXPECT_EQ(text(forms.codes[k]), text(code)) << std::hex << code;
      }
      EXPECT_TRUE(found) << std::hex << code;
      const std::string written_back = utf8_to_sjis(text(code));
      const bool other =
          is_cp932_pair(static_cast<unsigned char>(b), static_cast<unsigned char>(t)) &&
          written_back != std::string{static_cast<char>(b), static_cast<char>(t)};
      EXPECT_EQ(cp932_preferred_form(code) != code, other) << std::hex << code;
      if (other) {
        ++unpreferred;
        EXPECT_TRUE(may_be_unpreferred_form(static_cast<unsigned char>(b))) << std::hex << code;
      }
    }
  }
  // NEC row 13's nine symbols, the NEC-selected IBM rows' 374 characters, 15 of the IBM
  // row FAh.
  EXPECT_EQ(unpreferred, 9 + 374 + 15);
}

}  // namespace
