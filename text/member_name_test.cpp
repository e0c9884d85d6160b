/*
 * Checks both ways between the bytes an archive stores for a member and the text a user sees or
 * types. Tables of fixed cases pin the decoding of stored names, the reference and shown form of a
 * member, and the reading of typed references. A last test builds random names and sends each
 * through member_reference and back through parse_member_reference.
 */
#include "text/member_name.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

#include "text/sjis.h"

namespace {

TEST(MemberName, StoredNamesAreReadAsUtf8ThenShiftJisThenAsTheyAre) {
  // Converted at run time because the literals here are UTF-8; the third row needs the same name
  // in Shift-JIS bytes.
  const std::string sjis = utf8_to_sjis("会議室ログ.log");
  const struct {
    std::string stored, name;
  } cases[] = {
      {"room/a.log", "room/a.log"},
      {"会議室ログ.log", "会議室ログ.log"},
      {sjis, "会議室ログ.log"},
      // A lone lead byte and FDh are no Shift-JIS: the bytes stay as they are.
      {"a\x81.log", "a\x81.log"},
      {"\xfd\xfe.log", "\xfd\xfe.log"},
      {"esc\x1b.log", "esc\x1b.log"},
  };
  for (const auto& c : cases) EXPECT_EQ(member_name_of(c.stored), c.name) << c.name;
}

TEST(MemberName, ReferencesArePrintableAndNameTheirMember) {
  const struct {
    // `reference` has to parse back to the member, so odd bytes become %XX and a '#' that would
    // read as an occurrence becomes %23: "part#2" taken literally would mean the second "part".
    // `shown` is for display only and is not parsed.
    ArchiveMember member;
    std::string reference, shown;
  } cases[] = {
      {{"forum/room01/nif1.log", 1}, "forum/room01/nif1.log", "forum/room01/nif1.log"},
      {{"会議室.log", 1}, "会議室.log", "会議室.log"},
      {{"会議室.log", 2}, "会議室.log#2", "会議室.log#2"},
      {{"esc\x1b[2J\n.log", 1}, "esc%1B[2J%0A.log", "esc^[[2J^J.log"},
      {{"a\x81\xfe.log", 1}, "a%81%FE.log", "a\xef\xbf\xbd\xef\xbf\xbd.log"},
      {{"c1\xc2\x9b.log", 1}, "c1%C2%9B.log", "c1\xef\xbf\xbd.log"},
      {{"100%.log", 1}, "100%25.log", "100%.log"},
      {{"part#2", 1}, "part%232", "part#2"},
      {{"part#2", 3}, "part%232#3", "part#2#3"},
      {{"part#", 2}, "part##2", "part##2"},
      {{"#1", 1}, "%231", "#1"},
      {{"a#1.log", 1}, "a#1.log", "a#1.log"},
      {{"", 1}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reference);
    EXPECT_EQ(member_reference(c.member), c.reference);
    EXPECT_EQ(parse_member_reference(c.reference), c.member);
    EXPECT_EQ(shown_member_name(c.member), c.shown);
  }
}

TEST(MemberName, TypedReferencesReadAsTheRulesAllow) {
  // A "#n" end counts as an occurrence from 2 up, without a leading zero and within 32 bits:
  // 4294967295 is taken, 4294967296 stays part of the name. A '%' without two hex digits after it
  // stands for itself.
  const struct {
    std::string typed;
    ArchiveMember member;
  } cases[] = {
      {"50%.log", {"50%.log", 1}},
      {"%zz%4", {"%zz%4", 1}},
      {"esc%1b.log", {"esc\x1b.log", 1}},
      {"a.log#1", {"a.log#1", 1}},
      {"a.log#02", {"a.log#02", 1}},
      {"a.log#12", {"a.log", 12}},
      {"#2", {"", 2}},
      {"a#99999999999", {"a#99999999999", 1}},
      {"a#4294967295", {"a", 4294967295u}},
      {"a#4294967296", {"a#4294967296", 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_member_reference(c.typed), c.member) << c.typed;
}

// Names of any bytes: each reference is printable and reads back as its member.
TEST(MemberName, EveryNameHasAReferenceOfItsOwn) {
  // A fixed seed gives the same names in each run, so a failure can be repeated.
  uint32_t seed = 7;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after few steps; the upper 16 are used.
    return seed >> 16;
  };
  // Joined pieces form the hard cases: "%2" then "1" looks like an escape, and C2h then 9Bh is a
  // control character while either alone is broken UTF-8.
  const char pieces[][4] = {"#", "%", "1", "0", "\x1b", "\xc2", "\x9b", "\x81", "会", "a", "%2"};
  for (int round = 0; round < 5000; ++round) {
    ArchiveMember m;
    // 0 to 7 pieces, so the empty name comes up too.
    for (uint32_t k = 0, n = next() % 8; k < n; ++k) m.name += pieces[next() % std::size(pieces)];
    m.occurrence = 1 + next() % 3;
    const std::string reference = member_reference(m);
    ASSERT_EQ(parse_member_reference(reference), m) << reference;
    // Without the cast, bytes from 80h up would be negative where char is signed and fail the
    // test.
    for (const char ch : reference)
      ASSERT_TRUE(static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7f) << reference;
  }
}

}  // namespace
