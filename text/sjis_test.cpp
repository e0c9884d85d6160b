#include "text/sjis.h"

#include <gtest/gtest.h>
#include <random>

#include "tests/reference_scan.h"

TEST(Sjis, CaseConversionLeavesDoubleByteCharacters) {
  struct Case {
    std::string in, lower, upper;
  } cases[] = {
      {"/NIF", "/nif", "/NIF"},
      {"\x82\x60\x82\x61"
       "A",
       "\x82\x60\x82\x61"
       "a",
       "\x82\x60\x82\x61"
       "A"},  // full-width letters stay
      {"\xB1"
       "A",
       "\xB1"
       "a",
       "\xB1"
       "A"},  // half-width katakana then A
      {"\x83\x41"
       "b",
       "\x83\x41"
       "b",
       "\x83\x41"
       "B"},                           // trail byte 41h is not a letter
      {"ab\x81", "ab\x81", "AB\x81"},  // lead byte as the last byte
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    sjis_to_lower(s);
    EXPECT_EQ(s, c.lower);
    s = c.in;
    sjis_to_upper(s);
    EXPECT_EQ(s, c.upper);
    std::string buf = c.in;
    sjis_to_upper(buf.data());
    EXPECT_EQ(buf, c.upper);
  }
}

TEST(Sjis, ConvertsBothWaysAndMarksWhatHasNoForm) {
  EXPECT_EQ(sjis_to_utf8("\x82\xA0"
                         "a\x87\x40"),
            "あa①");
  EXPECT_EQ(utf8_to_sjis("あa①"),
            "\x82\xA0"
            "a\x87\x40");
  EXPECT_EQ(sjis_to_utf8("a\x82"), "a\xEF\xBF\xBD");       // lead byte at the end
  EXPECT_EQ(sjis_to_utf8("\x82\x20z"), "\xEF\xBF\xBD z");  // bad trail byte survives
  EXPECT_EQ(utf8_to_sjis("a😀b"), "a?b");
  EXPECT_EQ(utf8_to_sjis("a\xC3"
                         "b"),
            "a?b");
  EXPECT_EQ(SJ("ファイル無し"), utf8_to_sjis("ファイル無し"));
}

TEST(Sjis, TellsThePairsCp932Defines) {
  const struct {
    unsigned lead, trail;
    bool defined;
  } cases[] = {
      {0x82, 0xA0, true},                       // あ
      {0xEA, 0xA4, true},                       // 熙, the last kanji of JIS X 0208
      {0xEA, 0xA5, false},                      // past it
      {0xEA, 0xBE, false},                      // the EUC-JP bytes of 題名 read across
      {0x87, 0x90, true},                       // ≒ of NEC row 13
      {0x87, 0x9D, false},                      // past its end
      {0x85, 0x40, false},                      // a row with nothing
      {0xEE, 0xE0, true},                       // 髙, NEC-selected IBM row
      {0xEE, 0xED, false},                      // past the end of those rows
      {0xFB, 0xFC, true},                       // 髙, IBM row
      {0xFC, 0x4B, true},                       // the last IBM character
      {0xFC, 0x4C, false}, {0xF0, 0x40, true},  // the user-defined area
      {0x82, 0x7F, false},                      // no trail byte
      {0xA1, 0xA1, false},                      // half-width katakana, no lead byte
      {0x41, 0x42, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(
        is_cp932_pair(static_cast<unsigned char>(c.lead), static_cast<unsigned char>(c.trail)),
        c.defined)
        << std::hex << c.lead << " " << c.trail;
}

TEST(Sjis, TableConvertsExactlyAsIconv) {
  // Every one- and two-byte text, then longer texts of bytes that meet in pairs.
  for (unsigned b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    ASSERT_EQ(sjis_to_utf8(one), reference_utf8(one)) << b;
    for (unsigned t = 0; t < 256; ++t) {
      const std::string two = one + static_cast<char>(t);
      ASSERT_EQ(sjis_to_utf8(two), reference_utf8(two)) << b << " " << t;
    }
  }
  const unsigned char interesting[] = {0x00, 0x0A, 0x1F, 0x20, 0x3F, 0x40, 0x5C, 0x7E, 0x7F,
                                       0x80, 0x81, 0x82, 0x87, 0x9F, 0xA0, 0xA1, 0xDF, 0xE0,
                                       0xEA, 0xEF, 0xF0, 0xFC, 0xFD, 0xFF, 0x41, 0xA4};
  std::mt19937 rng(11);
  for (int i = 0; i < 50000; ++i) {
    std::string s(1 + rng() % 24, ' ');
    for (char& c : s) c = static_cast<char>(interesting[rng() % sizeof interesting]);
    ASSERT_EQ(sjis_to_utf8(s), reference_utf8(s));
    char out[UTF8_ROOM(24)];
    ASSERT_EQ(std::string(out, write_sjis_as_utf8(out, s)), reference_utf8(s));
  }
}

TEST(Sjis, LongTextsConvertExactlyAsIconv) {
  // Texts long enough for several blocks of the fast way: runs of ASCII, kanji pairs,
  // half-width katakana and pairs whose trail bytes are first bytes too, so that pairs
  // straddle every block edge; now and then a byte or pair without a character, a first
  // byte before a bad trail, or a first byte at the very end.
  const std::string pieces[] = {"a",
                                "Subject: ",
                                "00001/00000 ",
                                "\x82\xA0",
                                "\x88\x9F",
                                "\x82\x82",
                                "\x98\x9F",
                                "\xE0\x40",
                                "\xFC\x4B",
                                "\x81\x40",
                                "\xB1",
                                "\xDF",
                                " ",
                                "\x87\x40",
                                "\xED\x40",
                                "\x81\x7F",
                                "\x82\x20",
                                "\x80",
                                "\xA0",
                                "\xFD",
                                "\xFF",
                                "\x85\x40",
                                "\x7F",
                                "\t",
                                std::string(1, '\0')};
  constexpr size_t REGULAR = 15;  // pieces before this one are characters
  std::mt19937 rng(23);
  for (int i = 0; i < 20000; ++i) {
    std::string s;
    const size_t length = rng() % 300;
    const bool clean = i % 2 == 0;
    while (s.size() < length) {
      const size_t pick = rng() % (clean ? REGULAR : std::size(pieces));
      s += pieces[pick];
    }
    if (i % 7 == 0) s += "\x82";  // a first byte at the end
    std::string out(UTF8_ROOM(s.size()), '\0');
    out.resize(static_cast<size_t>(write_sjis_as_utf8(out.data(), s) - out.data()));
    ASSERT_EQ(out, reference_utf8(s)) << i;
  }
}
