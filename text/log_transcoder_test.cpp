/*
 * Feeds LogTranscoder fixed, exhaustive and random texts and compares the Shift-JIS bytes and the
 * count of 〓 with literals or with an iconv conversion. convert_whole cuts a text into pieces of a
 * given size and ends with an empty last piece; expect_as_iconv repeats that at several sizes, so
 * a result that changes with the size points at the state kept between pieces. A transcoder
 * carries cut bytes, the chosen JIS set and its count along, which is why each conversion builds
 * its own. The search for the last JIS designation is checked separately.
 */
#include "text/log_transcoder.h"

#include <gtest/gtest.h>
#include <string>

#include "tests/encoded_texts.h"
#include "tests/iconv_transcoder.h"
#include "text/sjis.h"

namespace {

std::string sj(const char* utf8) { return utf8_to_sjis(utf8); }

// The same line three times. あ is E3 81 82 in UTF-8 and A4 A2 in EUC-JP; in JIS it is 24 22, the
// EUC-JP bytes without their high bits, and needs the ESC $ B before it to be read as a pair.
const std::string HIRAGANA_UTF8 = "00001 \xe3\x81\x82\xe3\x81\x84\xe3\x81\x86 title\r\n";
const std::string HIRAGANA_EUC = "00001 \xa4\xa2\xa4\xa4\xa4\xa6 title\r\n";
const std::string HIRAGANA_JIS = "00001 \x1b$B$\"$$$&\x1b(B title\r\n";

// `piece` must not be 0, as the loop advances by it. `replaced` may be null when the count does
// not matter.
std::string convert_whole(LogEncoding from, const std::string& text, size_t piece,
                          uint64_t* replaced = nullptr) {
  LogTranscoder t(from);
  EXPECT_TRUE(t.ready());
  std::string out;
  for (size_t i = 0; i < text.size(); i += piece)
    t.convert(std::string_view(text).substr(i, piece), false, out);
  // Without this call a character cut at the end would stay in the carry and be lost: after "a",
  // E3h 81h wait there until the last piece turns them into one 〓.
  t.convert({}, true, out);
  if (replaced) *replaced = t.replaced();
  return out;
}

TEST(LogTranscoder, ConvertsInAnyPieces) {
  const std::string expected = sj("00001 あいう title\r\n");
  struct Case {
    LogEncoding from;
    std::string text;
  } cases[] = {
      {LogEncoding::UTF8, "\xef\xbb\xbf" + HIRAGANA_UTF8},
      {LogEncoding::EUCJP, HIRAGANA_EUC},
      {LogEncoding::JIS, HIRAGANA_JIS},
  };
  // Pieces of 1 and 2 bytes cut the byte-order mark, the three-byte characters and the escape
  // sequences; 1000 takes each text whole.
  for (const Case& c : cases)
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{1000}}) {
      // Starts at a wrong value, so the check for 0 also shows that the count was written.
      uint64_t replaced = 1;
      EXPECT_EQ(convert_whole(c.from, c.text, piece, &replaced), expected)
          << log_encoding_label(c.from) << " in pieces of " << piece;
      EXPECT_EQ(replaced, 0u);
    }
}

TEST(LogTranscoder, CharactersWithoutAShiftJisFormAreGetaAndCounted) {
  // One 〓 (81h ACh) is expected for each character lost, however long it was: the four-byte emoji
  // and the three-byte hangul make a count of 2. The literals break before "b" because a \x escape
  // would take it as another hex digit, and the text with a zero byte gives its length, as it
  // would otherwise end there.
  struct Case {
    const char* what;
    LogEncoding from;
    std::string text;
    std::string expected;
    uint64_t replaced;
  } cases[] = {
      {"an emoji and a hangul syllable", LogEncoding::UTF8,
       "a\xf0\x9f\x98\x80"
       "b\xea\xb0\x80\r\n",
       "a\x81\xac"
       "b\x81\xac\r\n",
       2},
      {"a byte that is no UTF-8", LogEncoding::UTF8, "a\xffz", "a\x81\xacz", 1},
      {"a character cut at the end", LogEncoding::UTF8, "a\xe3\x81", "a\x81\xac", 1},
      {"the Microsoft forms of the wave dash and the circled 1", LogEncoding::UTF8,
       "\xe3\x80\x9c\xe2\x91\xa0", "\x81\x60\x87\x40", 0},
      {"control bytes and 1Ah stay", LogEncoding::EUCJP, std::string("\x00\x07\x1a\r\n", 5),
       std::string("\x00\x07\x1a\r\n", 5), 0},
      {"EUC-JP half-width katakana", LogEncoding::EUCJP, "\x8e\xb1", "\xb1", 0},
      {"JIS half-width katakana and row 13", LogEncoding::JIS, "\x1b(I1\x1b$B-!\x1b(B",
       "\xb1\x87\x40", 0},
      {"JIS X 0213 plane 1", LogEncoding::JIS, "\x1b$(O\"1\x1b(B", "\x81\x7c", 0},
      {"a JIS pair cut by a line end", LogEncoding::JIS, "\x1b$B$\r\n", "\x81\xac\r\n", 1},
      {"an unknown escape stays a byte", LogEncoding::JIS, "\x1b[1m", "\x1b[1m", 0},
  };
  for (const Case& c : cases) {
    uint64_t replaced = 0;
    EXPECT_EQ(convert_whole(c.from, c.text, 1000, &replaced), c.expected) << c.what;
    EXPECT_EQ(replaced, c.replaced) << c.what;
    // Cutting at each byte must not change the text, even inside an escape sequence or a pair.
    EXPECT_EQ(convert_whole(c.from, c.text, 1), c.expected) << c.what << " byte by byte";
  }
}

}  // namespace

namespace {

constexpr LogEncoding ENCODINGS[] = {LogEncoding::UTF8, LogEncoding::EUCJP, LogEncoding::JIS};

// The text of `text` from `from` and its count of 〓 are those the iconv conversion gives,
// whole and in pieces of a few sizes.
void expect_as_iconv(LogEncoding from, const std::string& text, const std::string& what) {
  uint64_t expected_count = 0;
  const std::string expected = iconv_convert(from, text, &expected_count);
  // The first size takes the text in one piece, and the 1 added keeps it above 0 for an empty
  // text. Size 1 cuts every longer character; 4096 cuts only texts longer than that.
  for (size_t piece : {text.size() + 1, size_t{1}, size_t{3}, size_t{4096}}) {
    uint64_t count = 0;
    const std::string got = convert_whole(from, text, piece, &count);
    EXPECT_EQ(first_difference(expected, got), "")
        << what << " in " << log_encoding_label(from) << ", pieces of " << piece;
    EXPECT_EQ(count, expected_count) << what << ", pieces of " << piece;
  }
}

TEST(LogTranscoder, EveryCharacterOfEveryRowConvertsAsIconvConvertsIt) {
  for (const LogEncoding from : ENCODINGS) {
    const std::string text = iconv_text(every_cp932_character(1), "CP932", iconv_name(from));
    // Guards the comparison below: a text that came out empty or short would agree with iconv
    // while testing next to nothing.
    ASSERT_GT(text.size(), 15000u) << log_encoding_label(from);
    expect_as_iconv(from, text, "every CP932 character");
  }
  expect_as_iconv(LogEncoding::UTF8, every_utf8_sequence(), "every UTF-8 sequence");
  expect_as_iconv(LogEncoding::EUCJP, every_euc_sequence(), "every EUC-JP sequence");
  expect_as_iconv(LogEncoding::JIS, every_jis_pair(), "every JIS pair");
  // JIS X 0208 as EUC-JP: every row and cell.
  std::string euc;
  // 94 rows of 94 cells, 8836 pairs, whether or not a character is assigned to them, so the count
  // of 〓 is compared too.
  for (unsigned row = 0xA1; row <= 0xFE; ++row) {
    for (unsigned cell = 0xA1; cell <= 0xFE; ++cell)
      euc += {static_cast<char>(row), static_cast<char>(cell)};
    euc += "\r\n";
  }
  expect_as_iconv(LogEncoding::EUCJP, euc, "every JIS X 0208 row in EUC-JP");
}

// A log that ends inside a character, a sequence or a designation: the end counts as
// iconv's conversion counts it.
TEST(LogTranscoder, TheEndOfALogCutsAsIconvCutsIt) {
  // Values on both sides of the limits decode_utf8 sets for a second byte (8Fh/90h after F4h and
  // F0h, 9Fh/A0h after EDh and E0h), the ends of the continuation bytes and of the EUC-JP range,
  // and two bytes below 80h.
  const unsigned char tails[] = {0x00, 0x41, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xA1, 0xBF, 0xC0, 0xFE};
  for (unsigned lead = 0x80; lead < 0x100; ++lead) {
    std::string s = "a";
    s += static_cast<char>(lead);
    for (const LogEncoding from : ENCODINGS) expect_as_iconv(from, s, "a cut lead byte");
    for (unsigned char t1 : tails) {
      // What follows the lead decides the count. E0h 80h at the end is one cut character, so one
      // 〓, although 80h may not follow E0h; with 41h after them they are two bad bytes and "A"
      // stays.
      for (const LogEncoding from : ENCODINGS)
        expect_as_iconv(from, s + static_cast<char>(t1), "cut");
      for (unsigned char t2 : tails)
        expect_as_iconv(LogEncoding::UTF8, s + static_cast<char>(t1) + static_cast<char>(t2),
                        "cut");
    }
  }
  for (const char* jis : {"\x1b", "\x1b$", "\x1b$(", "\x1b$B$", "\x1b$(O$", "\x1b(I"})
    expect_as_iconv(LogEncoding::JIS, std::string("a") + jis, "a cut JIS ending");
}

TEST(LogTranscoder, RandomTextConvertsAsIconvConvertsIt) {
  for (const LogEncoding from : ENCODINGS)
    for (unsigned seed = 1; seed <= 4; ++seed)
      expect_as_iconv(from, random_encoded_text(from, seed, 60000),
                      "random text " + std::to_string(seed));
}

// The set of the last designation, each ESC read as the start of a sequence.
TEST(LogTranscoder, TheLastDesignationIsFoundBackFromTheEnd) {
  // In the fourth case the search passes ESC [ and ESC & @ before it reaches ESC ( I. In the
  // fifth, the lone ESC does not hide the designation that starts at the next one.
  struct Case {
    std::string text;
    bool found;
    JisSet set;
  } cases[] = {
      {"abc\r\n", false, JIS_ASCII},
      {"\x1b$B$\"\r\n", true, JIS_KANJI},
      {"\x1b$B$\"\x1b(B\r\n", true, JIS_ASCII},
      {"\x1b(I1\x1b&@\x1b[1m\r\n", true, JIS_KANA},  // ESC & @ and others designate none
      {"\x1b$(D\x1b\x1b$(P", true, JIS_X0213_PLANE2},
      {"\x1b$(Q!!", true, JIS_X0213_PLANE1},
      {"\x1b$", false, JIS_ASCII},  // cut
  };
  for (const Case& c : cases) {
    JisSet set = JIS_ASCII;
    EXPECT_EQ(last_jis_designation(c.text, set), c.found) << c.text;
    // `set` is left as it was when nothing is found, so it is compared only after a find.
    if (c.found) {
      EXPECT_EQ(set, c.set) << c.text;
    }
  }
}

}  // namespace
