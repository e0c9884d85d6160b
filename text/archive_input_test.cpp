/*
 * Tests the listing and extraction of archive members on small archives that each test builds in a
 * scratch directory, with Python's zipfile and tarfile or with the LZH and 7z writers of the test
 * helpers. The tests list an archive with list_archive_members(), then extract what was listed
 * into a spool file and compare names, bytes and results with what went in. They cover each
 * archive form, damaged files, unusual or repeated names and hard links, and the splitting of
 * "ARCHIVE:MEMBER". member_names() and extracted() return their data and hand the outcome back
 * through `result`, which has to be looked at too.
 */
#include "text/archive_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/archive_fixtures.h"
#include "tests/archive_writer.h"
#include "tests/test_support.h"
#include "text/sjis.h"
#include "text/spool_file.h"

namespace {

// A failed ASSERT_ returns from this helper only: the failure is recorded, but the calling test
// goes on without the files the program should have made.
void python(const std::string& dir, const std::string& program) {
  std::string err;
  ASSERT_TRUE(run_python_in(dir, program, err)) << err;
}

// The two logs differ in header and body, so members that were mixed up would show.
const std::string LOG_A = "00001/00000 ABC01234  name            first\r\nbody a\r\n";
const std::string LOG_B = "00002/00000 DEF05678  name            second\r\nbody b\r\n";
const std::string SJIS_NAME = utf8_to_sjis("会議室ログ.log");

// A log in Shift-JIS of `count` messages: a header line and a few lines of body each,
// their numbers and phrases drawn from a fixed sequence so that no two are alike.
std::string sjis_log(int count) {
  static const char* const NAMES[] = {"会議室の住人", "ぱそ太郎", "月影", "ＳＹＳＯＰ",
                                      "通りすがり"};
  static const char* const PHRASES[] = {
      "定例会の日程について", "Ｒｅ：新しいモデムの話", "ＢＡＳＩＣの質問です", "オフ会のお知らせ",
      "ログの整理をしました", "通信ソフトの設定",       "はじめまして",
  };
  static const char* const BODIES[] = {
      "　皆さん、集まりは駅前の喫茶店で午後からです。",
      "　９６００ｂｐｓで繋がるようになりました。",
      "　行番号を振り直すと動きました。ありがとうございます。",
      "　会費は当日集めます。",
      "　漢字コードはシフトＪＩＳのままで大丈夫です。",
      "　では、また書き込みます。",
  };
  // The seed is fixed, so the log is the same on each run. The upper 16 bits are used because the
  // low bits of such a generator repeat after a short cycle; a draw is therefore at most 65535,
  // also for next(100000).
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  // Pads with zeros to `width` but never cuts: 7 in width 5 gives "00007", and a longer number
  // stays whole. The comparison keeps the unsigned subtraction from wrapping around.
  auto digits = [](uint32_t v, size_t width) {
    std::string s = std::to_string(v);
    return std::string(width > s.size() ? width - s.size() : 0, '0') + s;
  };
  std::string log;
  for (int i = 1; i <= count; ++i) {
    // The second number is drawn below i, so message 1 begins with "00001/00000". The language
    // leaves open in which order the next() calls of this expression run, so the bytes may differ
    // between compilers; compare with the returned string, not with fixed bytes.
    std::string message = digits(static_cast<uint32_t>(i), 5) + "/" +
                          digits(next(static_cast<uint32_t>(i)), 5) + " ABC" +
                          digits(next(100000), 5) + "  " + NAMES[next(5)] + "    " +
                          PHRASES[next(7)] + "\r\n";
    // The number of lines, 1 to 4, is drawn once, before the loop; drawn in the condition it would
    // change on each pass.
    for (uint32_t k = 0, lines = 1 + next(4); k < lines; ++k)
      message += BODIES[next(6)] + std::string("（") + digits(next(10000), 1) + "）\r\n";
    log += utf8_to_sjis(message + "\r\n");
  }
  return log;
}

// The names of the members `path` lists; OPENED or not in `result`.
std::vector<std::string> member_names(const std::string& path, InputOpen& result) {
  // When the listing fails on damage, `members` may still hold the entries that came before it, so
  // the names count only when `result` is OPENED.
  std::vector<ArchiveMember> members;
  result = list_archive_members(path, members);
  std::vector<std::string> names;
  for (const ArchiveMember& m : members) names.push_back(m.name);
  return names;
}

std::string extracted(const std::string& archive, const std::string& member, InputOpen& result) {
  const int fd = open_spool_file();
  EXPECT_GE(fd, 0);
  result = extract_archive_member(archive, member, fd, {});
  std::string out;
  char buf[4096];
  // The extraction leaves the file offset behind the last byte written; without going back the
  // loop would read nothing.
  lseek(fd, 0, SEEK_SET);
  for (ssize_t got; (got = read(fd, buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<size_t>(got));
  close(fd);
  return out;
}

TEST(ArchiveInput, MembersOfEveryFormTheirNamesAndTheirBytes) {
  ScratchDir dir;
  write_bytes(dir.file("a.log"), LOG_A);
  write_bytes(dir.file("b.log"), LOG_B);
  // A ZIP entry is named in Shift-JIS without the UTF-8 flag by putting the name's bytes
  // over a placeholder of their length; the other entry carries the flag.
  python(dir.path(), R"PY(
import zipfile, tarfile
a = open('a.log', 'rb').read(); b = open('b.log', 'rb').read()
sj = '会議室ログ.log'.encode('cp932')
with zipfile.ZipFile('two.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('X' * len(sj), a)
    z.writestr('フォルダ/b.log', b)
data = open('two.zip', 'rb').read().replace(b'X' * len(sj), sj)
open('two.zip', 'wb').write(data)
with zipfile.ZipFile('one.ZIP', 'w') as z:
    z.writestr('a.log', a)
for mode, name in (('w', 'two.tar'), ('w:gz', 'two.tar.gz'), ('w:xz', 'two.tar.xz'), ('w:bz2', 'two.tbz2')):
    with tarfile.open(name, mode) as t:
        t.add('a.log'); t.add('b.log')
        d = tarfile.TarInfo('sub'); d.type = tarfile.DIRTYPE; t.addfile(d)
)PY");
  // The zero byte stands where the next header would begin and marks the end of an LZH archive.
  write_bytes(dir.file("two.lzh"),
              lzh_member(SJIS_NAME, LOG_A) + lzh_member("b.log", LOG_B) + '\0');
  ASSERT_TRUE(write_archive(dir.file("two.7z"), ArchiveForm::SEVEN_ZIP,
                            {{"a.log", LOG_A}, {"b.log", LOG_B}}));
  // Compressed members: several KiB, and one that spans several blocks.
  const std::string sjis_small = sjis_log(40), sjis_large = sjis_log(900);
  // copy_entry_data() reads at most 65536 bytes at a time, so only a member above that size takes
  // its loop through more than one piece of data.
  ASSERT_GT(sjis_large.size(), 65536u);
  write_bytes(dir.file("two-lh5.lzh"),
              lzh5_member(SJIS_NAME, sjis_small) + lzh5_member("b.log", sjis_large) + '\0');

  struct Case {
    std::string archive;
    std::vector<std::string> members;  // UTF-8, in order
    // Matched to `members` by index, so it needs at least as many entries: one.ZIP has one member
    // and uses only LOG_A. The directory "sub" in the tar files is expected in no list, since only
    // files and hard links are members.
    std::vector<std::string> bytes = {LOG_A, LOG_B};
  } cases[] = {
      {"two.zip", {"会議室ログ.log", "フォルダ/b.log"}},
      {"one.ZIP", {"a.log"}},
      {"two.tar", {"a.log", "b.log"}},
      {"two.tar.gz", {"a.log", "b.log"}},
      {"two.tar.xz", {"a.log", "b.log"}},
      {"two.tbz2", {"a.log", "b.log"}},
      {"two.lzh", {"会議室ログ.log", "b.log"}},
      {"two-lh5.lzh", {"会議室ログ.log", "b.log"}, {sjis_small, sjis_large}},
      {"two.7z", {"a.log", "b.log"}},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file(c.archive);
    EXPECT_TRUE(is_archive_name(path)) << c.archive;
    InputOpen listed;
    // This call sets `listed`, so it has to stay ahead of the check of it.
    EXPECT_EQ(member_names(path, listed), c.members) << c.archive;
    ASSERT_EQ(listed, InputOpen::OPENED) << c.archive;
    for (size_t k = 0; k < c.members.size(); ++k) {
      InputOpen result;
      // The plain name serves as the reference here, because no name in these archives is repeated
      // or needs escaping.
      const std::string bytes = extracted(path, c.members[k], result);
      EXPECT_EQ(result, InputOpen::OPENED) << c.archive << " " << c.members[k];
      EXPECT_EQ(bytes, c.bytes[k]) << c.archive << " " << c.members[k];
    }
    InputOpen result;
    extracted(path, "no such member", result);
    // MISSING is returned only once the walk has reached the end of the archive without a match.
    EXPECT_EQ(result, InputOpen::MISSING) << c.archive;
  }
}

TEST(ArchiveInput, ADamagedArchiveIsNeverReadInPart) {
  ScratchDir dir;
  std::string big;
  // About 159,000 bytes, so the changes at offsets 2000 and 5000 below fall into the member's
  // data, well behind its header.
  for (int i = 0; i < 3000; ++i) big += LOG_A;
  write_bytes(dir.file("big.log"), big);
  python(dir.path(), R"PY(
import zipfile
with zipfile.ZipFile('good.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    z.write('big.log')
data = open('good.zip', 'rb').read()
open('cut.zip', 'wb').write(data[:len(data) // 2])
bad = bytearray(data); bad[len(data) // 3] ^= 0xFF
open('flipped.zip', 'wb').write(bytes(bad))
stored = zipfile.ZipFile('stored.zip', 'w'); stored.write('big.log'); stored.close()
s = bytearray(open('stored.zip', 'rb').read()); s[2000] ^= 0x01
open('crc.zip', 'wb').write(bytes(s))
open('text.zip', 'wb').write(b'this is no archive at all\r\n')
)PY");
  std::string lzh = lzh_member("a.log", big) + '\0';
  lzh[5000] ^= 0x01;  // the stored data no longer matches its CRC
  write_bytes(dir.file("crc.lzh"), lzh);
  // Built anew rather than from `lzh`, so that the cut is its only damage; 3000 bytes keep the
  // header and a small part of the data.
  write_bytes(dir.file("cut.lzh"), (lzh_member("a.log", big) + '\0').substr(0, 3000));

  // Counts the archives that got as far as the check of their members. Without it the test would
  // also pass if every archive were refused at the listing and no extraction were tried.
  int listed_but_refused = 0;
  for (const char* name : {"cut.zip", "flipped.zip", "crc.zip", "text.zip", "crc.lzh", "cut.lzh"}) {
    const std::string path = dir.file(name);
    // Refused as a whole, or every member it lists refused.
    InputOpen listed;
    const std::vector<std::string> members = member_names(path, listed);
    if (listed != InputOpen::OPENED) continue;
    // An empty list would leave the loop below with nothing to check.
    EXPECT_FALSE(members.empty()) << name;
    for (const std::string& m : members) {
      InputOpen result;
      // The bytes are ignored on purpose: pieces copied before the damage was found may already be
      // in the spool file, and only the result tells that they don't count.
      extracted(path, m, result);
      EXPECT_EQ(result, InputOpen::CANNOT_OPEN) << name << " " << m;
    }
    ++listed_but_refused;
  }
  // The CRC cases list well: only the member's read finds the damage.
  EXPECT_GE(listed_but_refused, 2);
}

// Every member can be listed and opened by its reference: names in UTF-8, in Shift-JIS,
// in bytes that are neither, with control characters, a name libarchive cannot give (a
// ZIP name flagged as UTF-8 that is not), several members of one name, and tar hard
// links, which read as the file they link to.
TEST(ArchiveInput, EveryMemberOpensByItsReference) {
  ScratchDir dir;
  const std::string sjis = utf8_to_sjis("会議室ログ.log");
  // Each member's text says which kind of name it has, and the two b.log differ, so a wrong match
  // shows in the bytes.
  write_bytes(dir.file("names.lzh"),
              lzh_member("会議室.log", "utf8\r\n") + lzh_member(sjis, "sjis\r\n") +
                  lzh_member("a\x81\xfe.log", "neither\r\n") +
                  lzh_member("esc\x1b[2J.log", "esc\r\n") + lzh_member("b.log", "b1\r\n") +
                  lzh_member("b.log", "b2\r\n") + '\0');
  python(dir.path(), R"PY(
import zipfile, tarfile, io
with zipfile.ZipFile('names.zip', 'w') as z:
    z.writestr('XXXXXX', b'neither\r\n')
    z.writestr('会議室.log', b'utf8\r\n')
    z.writestr('QQQQQQQQ', b'sjis\r\n')
    z.writestr('ZZZ\u00e9', b'no name\r\n')
    z.writestr('b.log', b'b1\r\n')
    z.writestr('b.log', b'b2\r\n')
d = open('names.zip', 'rb').read()
d = d.replace(b'XXXXXX', b'\x80\xfe\x1b.lg').replace(b'QQQQQQQQ', 'ログ.log'.encode('cp932'))
open('names.zip', 'wb').write(d.replace('\u00e9'.encode(), b'\xfe\x80'))
def member(t, name, data, kind=tarfile.REGTYPE, link=''):
    i = tarfile.TarInfo(name); i.type = kind; i.linkname = link; i.size = len(data)
    t.addfile(i, io.BytesIO(data))
for mode, name in (('w', 'links.tar'), ('w:gz', 'links.tar.gz')):
    with tarfile.open(name, mode, format=tarfile.GNU_FORMAT, encoding='utf-8',
                      errors='surrogateescape') as t:
        member(t, 'a.log', b'a1\r\n')
        member(t, 'hard.log', b'', tarfile.LNKTYPE, 'a.log')
        member(t, 'sym.log', b'', tarfile.SYMTYPE, 'a.log')
        member(t, 'a.log', b'a2\r\n')
        member(t, 'hard2.log', b'', tarfile.LNKTYPE, 'hard.log')
        member(t, 'late.log', b'', tarfile.LNKTYPE, 'a.log')
        member(t, 'raw\udc81\udcfe.log', b'raw\r\n')
        member(t, 'dangling.log', b'', tarfile.LNKTYPE, 'none.log')
)PY");
  struct Member {
    ArchiveMember member;
    std::string reference, bytes;
  };
  // Counting entries from 0, a.log is 0 and 3. hard.log reads from 0, and hard2.log, which links
  // to hard.log, is resolved to 0 as well; late.log comes after the second a.log and reads from 3.
  // The symbolic link is no member, nor is dangling.log, whose target was never stored, so neither
  // is listed.
  const std::vector<Member> tar_members = {
      {{"a.log", 1}, "a.log", "a1\r\n"},
      {{"hard.log", 1}, "hard.log", "a1\r\n"},
      {{"a.log", 2}, "a.log#2", "a2\r\n"},
      {{"hard2.log", 1}, "hard2.log", "a1\r\n"},
      {{"late.log", 1}, "late.log", "a2\r\n"},  // the a.log stored last before it
      {{"raw\x81\xfe.log", 1}, "raw%81%FE.log", "raw\r\n"},
  };
  // A reference differs from the name in two ways here: control characters and bytes that aren't
  // UTF-8 are written as %XX, and a later member of the same name gets its number, as in
  // "b.log#2".
  const struct {
    std::string archive;
    std::vector<Member> members;
  } cases[] = {
      {"names.lzh",
       {{{"会議室.log", 1}, "会議室.log", "utf8\r\n"},
        {{"会議室ログ.log", 1}, "会議室ログ.log", "sjis\r\n"},
        {{"a\x81\xfe.log", 1}, "a%81%FE.log", "neither\r\n"},
        {{"esc\x1b[2J.log", 1}, "esc%1B[2J.log", "esc\r\n"},
        {{"b.log", 1}, "b.log", "b1\r\n"},
        {{"b.log", 2}, "b.log#2", "b2\r\n"}}},
      {"names.zip",
       {{{"\x80\xfe\x1b.lg", 1}, "%80%FE%1B.lg", "neither\r\n"},
        {{"会議室.log", 1}, "会議室.log", "utf8\r\n"},
        {{"ログ.log", 1}, "ログ.log", "sjis\r\n"},
        {{"\xef\xbf\xbd", 1}, "\xef\xbf\xbd", "no name\r\n"},
        {{"b.log", 1}, "b.log", "b1\r\n"},
        {{"b.log", 2}, "b.log#2", "b2\r\n"}}},
      {"links.tar", tar_members},
      {"links.tar.gz", tar_members},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    const std::string path = dir.file(c.archive);
    std::vector<ArchiveMember> listed;
    ASSERT_EQ(list_archive_members(path, listed), InputOpen::OPENED);
    // Has to stop the test on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(listed.size(), c.members.size());
    for (size_t k = 0; k < listed.size(); ++k) {
      const Member& m = c.members[k];
      SCOPED_TRACE(m.reference);
      EXPECT_EQ(listed[k], m.member);
      // The reference made from the listed member must be the very one that opens it below, so
      // listing and extraction have to count repeated names alike.
      EXPECT_EQ(member_reference(listed[k]), m.reference);
      InputOpen result;
      EXPECT_EQ(extracted(path, m.reference, result), m.bytes);
      EXPECT_EQ(result, InputOpen::OPENED);
    }
    InputOpen result;
    // One past the last b.log in names.lzh and names.zip; the tar files hold no b.log at all.
    extracted(path, "b.log#3", result);
    EXPECT_EQ(result, InputOpen::MISSING);
  }
}

TEST(ArchiveInput, MemberNames) {
  ScratchDir dir;
  // An empty file is enough: split_member_name() looks at the extension and at whether a regular
  // file is there, and doesn't open it.
  write_bytes(dir.file("logs.zip"), "");
  const std::string zip = dir.file("logs.zip");
  std::string archive, member;
  // The split is at the first colon that follows an existing archive, so later colons stay in the
  // member's name.
  EXPECT_TRUE(split_member_name(zip + ":a:b.log", archive, member));
  EXPECT_EQ(archive, zip);
  EXPECT_EQ(member, "a:b.log");
  // The first has an archive extension but no file, the second no archive extension; both are
  // needed for a split.
  EXPECT_FALSE(split_member_name(dir.file("none.zip") + ":a.log", archive, member));
  EXPECT_FALSE(split_member_name(dir.file("x.log") + ":a.log", archive, member));
  EXPECT_TRUE(is_archive_name("A.TAR.GZ"));
  // Of the .gz endings only .tar.gz counts, and "zip" without its dot is shorter than any
  // extension in the list.
  EXPECT_FALSE(is_archive_name("a.log.gz"));
  EXPECT_FALSE(is_archive_name("zip"));
}

}  // namespace
