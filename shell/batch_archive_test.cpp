// Logs in archives through the batch mode: one member opens by the archive's name alone,
// any member as ARCHIVE:MEMBER, --list-members names them, a damaged archive and a member
// that fills $TMPDIR fail whole.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/archive_fixtures.h"
#include "tests/small_disk.h"
#include "tests/test_support.h"
#include "text/sjis.h"

namespace {

// Puts TANLOG_BIN in front, so callers pass just the arguments. The strings in env are NAME=VALUE
// settings for the run, as the TMPDIR one in the last test.
RunResult tanlog(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
  args.insert(args.begin(), TANLOG_BIN);
  return run_program(args, env);
}

// gtest makes a new fixture object for each test, so the archives are built again every time and a
// test may add files of its own to dir_.
class BatchArchives : public testing::Test {
 protected:
  void SetUp() override {
    nifty_ = read_bytes(sample("nifty_new.log"));
    abcnet_ = read_bytes(sample("abcnet.log"));
    // The plain logs go in before the script runs: it opens them by relative name, and their
    // --list output is what the archived members are compared with.
    write_bytes(dir_.file("nifty.log"), nifty_);
    write_bytes(dir_.file("abcnet.log"), abcnet_);
    const std::string nifty_member = utf8_to_sjis("ニフティ会議室.log");
    // The zero byte after the last member is the LZH end mark. The Japanese name is stored in
    // Shift-JIS, while the tests ask for it in UTF-8.
    write_bytes(dir_.file("two.lzh"),
                lzh_member(nifty_member, nifty_) + lzh_member("abcnet.log", abcnet_) + '\0');
    write_bytes(dir_.file("one.lzh"), lzh_member(nifty_member, nifty_) + '\0');
    write_bytes(dir_.file("one-lh5.lzh"), lzh5_member(nifty_member, nifty_) + '\0');
    std::string err;
    // zipfile would store a Japanese name as UTF-8, so the member first gets one X per byte of the
    // Shift-JIS name (18) and the bytes are swapped afterwards; the equal length keeps the zip's
    // offsets right. The two directory entries and the end record take 142 bytes, so cutting 200
    // removes the whole directory and reaches into what stands before it. A fatal failure here
    // keeps the test body from running.
    ASSERT_TRUE(run_python_in(dir_.path(), R"PY(
import zipfile, tarfile
n = open('nifty.log', 'rb').read(); a = open('abcnet.log', 'rb').read()
sj = 'ニフティ会議室.log'.encode('cp932')
with zipfile.ZipFile('two.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('X' * len(sj), n)
    z.writestr('abcnet.log', a)
data = open('two.zip', 'rb').read().replace(b'X' * len(sj), sj)
open('two.zip', 'wb').write(data)
with tarfile.open('one.tar.xz', 'w:xz') as t: t.add('abcnet.log')
data = open('two.zip', 'rb').read()
open('cut.zip', 'wb').write(data[:len(data) - 200])
)PY",
                              err))
        << err;
  }
  ScratchDir dir_;
  std::string nifty_, abcnet_;
};

TEST_F(BatchArchives, MembersReadAsTheLogsThemselves) {
  const std::string list_nifty = tanlog({"--list", dir_.file("nifty.log")}).out;
  const std::string list_abcnet = tanlog({"--list", dir_.file("abcnet.log")}).out;
  // Guards the comparisons below: with an empty reference, a run that printed nothing would pass
  // as equal.
  ASSERT_FALSE(list_nifty.empty());
  struct Case {
    std::string name;  // as given to --list; the kind comes from the member's name
    // Points at one of the two strings above, which outlive the table.
    const std::string* expected;
  } cases[] = {
      {dir_.file("one.lzh"), &list_nifty},
      {dir_.file("one-lh5.lzh"), &list_nifty},
      {dir_.file("one.tar.xz"), &list_abcnet},
      {dir_.file("two.lzh") + ":ニフティ会議室.log", &list_nifty},
      {dir_.file("two.lzh") + ":abcnet.log", &list_abcnet},
      {dir_.file("two.zip") + ":ニフティ会議室.log", &list_nifty},
      {dir_.file("two.zip") + ":abcnet.log", &list_abcnet},
  };
  for (const Case& c : cases) {
    RunResult r = tanlog({"--list", c.name});
    EXPECT_EQ(r.status, 0) << c.name << r.err;
    EXPECT_EQ(r.out, *c.expected) << c.name;
  }
  // Reading a body goes through the member as well: message 1 from the zip must print the same as
  // from the plain log.
  RunResult shown = tanlog({"--show", "1", dir_.file("two.zip") + ":abcnet.log"});
  EXPECT_EQ(shown.out, tanlog({"--show", "1", dir_.file("abcnet.log")}).out);
}

TEST_F(BatchArchives, ListMembersAndSeveralMembersWithoutOne) {
  RunResult r = tanlog({"--list-members", dir_.file("two.zip")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "ニフティ会議室.log\nabcnet.log\n");
  r = tanlog({"--list-members", dir_.file("two.lzh")});
  EXPECT_EQ(r.out, "ニフティ会議室.log\nabcnet.log\n");
  // With two logs inside and no member named, nothing is chosen: the run fails, says how many
  // there are and leaves standard output empty.
  r = tanlog({"--count", dir_.file("two.lzh")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("holds 2 logs"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  r = tanlog({"--count", dir_.file("two.lzh") + ":none.log"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ファイル無し:"), std::string::npos) << r.err;
}

// Every name --list-members prints opens its member as ARCHIVE:NAME: a name in UTF-8 in
// an LZH, bytes that are neither UTF-8 nor Shift-JIS, control characters (as %HH), a
// second member of one name (NAME#2), and a tar's hard link.
TEST_F(BatchArchives, EveryListedMemberOpensByTheNameListed) {
  // The contents alternate between the two logs, so opening a wrong neighbour shows in the --list
  // output. The second abcnet.log holds the NIFTY log for that reason: NAME#2 must not give the
  // first one's text.
  write_bytes(dir_.file("names.lzh"),
              lzh_member("ニフティ.log", nifty_) + lzh_member("nif\x81\xfe.log", abcnet_) +
                  lzh_member("esc\x1b[2J\n.log", nifty_) + lzh_member("abcnet.log", abcnet_) +
                  lzh_member("abcnet.log", nifty_) + '\0');
  std::string err;
  // The link entry carries no data, just the name of its target, so reading it has to give the
  // bytes of abcnet.log.
  ASSERT_TRUE(run_python_in(dir_.path(), R"PY(
import tarfile
with tarfile.open('links.tgz', 'w:gz', format=tarfile.GNU_FORMAT) as t:
    t.add('abcnet.log')
    i = tarfile.TarInfo('copy of abcnet.log'); i.type = tarfile.LNKTYPE; i.linkname = 'abcnet.log'
    t.addfile(i)
)PY",
                            err))
      << err;
  const std::string list_nifty = tanlog({"--list", dir_.file("nifty.log")}).out;
  const std::string list_abcnet = tanlog({"--list", dir_.file("abcnet.log")}).out;
  const struct {
    std::string archive;
    std::string listed;
    // One expected output per listed name, in the order of the listing.
    std::vector<const std::string*> lists;
  } cases[] = {
      {"names.lzh",
       "ニフティ.log\nnif%81%FE.log\nesc%1B[2J%0A.log\nabcnet.log\nabcnet.log#2\n",
       {&list_nifty, &list_abcnet, &list_nifty, &list_abcnet, &list_nifty}},
      {"links.tgz", "abcnet.log\ncopy of abcnet.log\n", {&list_abcnet, &list_abcnet}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    const RunResult listed = tanlog({"--list-members", dir_.file(c.archive)});
    EXPECT_EQ(listed.status, 0) << listed.err;
    // Fatal, because the loop below indexes lists by position and an unexpected extra name would
    // run past its end.
    ASSERT_EQ(listed.out, c.listed);
    size_t k = 0;
    // Splitting at LF works because a line feed within a name is listed as %0A.
    for (size_t at = 0, end; (end = listed.out.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string name = dir_.file(c.archive) + ":" + listed.out.substr(at, end - at);
      // The kind is given outright, picked by comparing pointers. This must stay ahead of the k++
      // two lines down, which moves on to the next expected list.
      RunResult r = tanlog({"--list", c.lists[k] == &list_abcnet ? "/abc" : "/nif", name});
      EXPECT_EQ(r.status, 0) << name << r.err;
      EXPECT_EQ(r.out, *c.lists[k++]) << name;
    }
    EXPECT_EQ(k, c.lists.size());
  }
}

TEST_F(BatchArchives, ADamagedArchiveCannotBeOpened) {
  // Naming a member does not get round the damage: both forms must fail with nothing on standard
  // output.
  for (const std::string& name : {dir_.file("cut.zip"), dir_.file("cut.zip") + ":abcnet.log"}) {
    RunResult r = tanlog({"--list", name});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.out, "") << name;
    EXPECT_NE(r.err.find("オープンできない:"), std::string::npos) << name << r.err;
  }
  RunResult r = tanlog({"--list-members", dir_.file("cut.zip")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("オープンできない:"), std::string::npos) << r.err;
}

TEST_F(BatchArchives, AMemberThatFillsTmpdirFailsNamingIt) {
  SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
  // Whole copies of the log are joined until they pass 400000 bytes, so nifty_ must not be empty
  // or the loop would not end.
  std::string big;
  while (big.size() < 400000) big += nifty_;
  write_bytes(dir_.file("big.lzh"), lzh_member("big.log", big) + '\0');
  // TMPDIR is set for this run alone; the archive itself stays in dir_, so just the copy of the
  // member meets the small disk.
  RunResult r = tanlog({"--count", dir_.file("big.lzh")}, {"TMPDIR=" + disk.file("")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("no room for its copy in $TMPDIR"), std::string::npos) << r.err;
}

}  // namespace
