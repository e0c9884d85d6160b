#include "text/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "tests/archive_fixtures.h"
#include "tests/archive_writer.h"
#include "tests/test_support.h"

namespace {

struct HookLog {
  int abandon_calls = 0;
  int abandon_at = -1;  // the call that answers true; -1 never
  uint64_t last_progress = UINT64_MAX;
  int progress_calls = 0;
};

InputCopyHooks hooks_for(HookLog* log) {
  return InputCopyHooks{
      .abandon =
          [](void* c) {
            HookLog* l = static_cast<HookLog*>(c);
            return ++l->abandon_calls == l->abandon_at;
          },
      .progress =
          [](void* c, uint64_t bytes) {
            HookLog* l = static_cast<HookLog*>(c);
            ++l->progress_calls;
            l->last_progress = bytes;
          },
      .context = log,
  };
}

std::string all_of(TextStream& s) {
  std::string out;
  char buf[4096];
  for (size_t n; (n = s.read_raw(buf, sizeof buf)) > 0;) out.append(buf, n);
  return out;
}

TEST(InputFile, GzipNames) {
  EXPECT_TRUE(is_gzip_name("a.log.gz"));
  EXPECT_TRUE(is_gzip_name("A.LOG.GZ"));
  EXPECT_FALSE(is_gzip_name("gz"));
  EXPECT_FALSE(is_gzip_name("a.tgz"));
  EXPECT_EQ(name_without_gzip("dir/nif01.Gz"), "dir/nif01");
  EXPECT_EQ(name_without_gzip("a.log"), "a.log");
}

// A FIFO whose writer never ends: the copy waits on it without blocking, asking the hook,
// and stops when the hook says so.
TEST(InputFile, CopyOfAStreamIsAbandonedThroughItsHook) {
  ScratchDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int writer_end = open(fifo.c_str(), O_RDWR);  // a writer that stays
  ASSERT_GE(writer_end, 0);
  ASSERT_EQ(write(writer_end, "Subject: x\r\n", 12), 12);
  HookLog log;
  log.abandon_at = 5;
  TextStream s;
  EXPECT_EQ(open_input_file(fifo, s, hooks_for(&log)), InputOpen::ABANDONED);
  EXPECT_EQ(log.abandon_calls, 5);
  EXPECT_EQ(log.last_progress, 12u);
  EXPECT_FALSE(s.is_open());
  close(writer_end);
}

// A copy reports its start and its progress, and the stream reads the whole copy with
// every position valid; the temporary file has no name.
TEST(InputFile, CopyReadsWholeFromOffsetZero) {
  ScratchDir dir;
  std::string data;
  for (int i = 0; i < 30000; ++i) data += "line " + std::to_string(i) + "\r\n";
  write_bytes(dir.file("log"), data);
  ASSERT_EQ(
      std::system(("gzip -c '" + dir.file("log") + "' >'" + dir.file("log.gz") + "'").c_str()), 0);
  HookLog log;
  TextStream s;
  ASSERT_EQ(open_input_file(dir.file("log.gz"), s, hooks_for(&log)), InputOpen::OPENED);
  EXPECT_EQ(log.last_progress, data.size());
  EXPECT_GE(log.progress_calls, 2);
  EXPECT_EQ(all_of(s), data);
  ASSERT_TRUE(s.seek(8));
  char line[64];
  s.read_line(line, sizeof line);
  EXPECT_STREQ(line, "line 1\n");
}

// One bit flipped anywhere in a compressed log or archive: the log either does not open
// (an error) or opens with exactly the bytes it was made of, where the bit lies in a field
// that changes nothing it holds (a date, a flag). Never a changed text read as whole: the
// checks run to the end of the member and, for gzip, to the end of the stream, which covers
// every member of a .tar.gz.
TEST(InputFile, AFlippedBitNeverOpensAsAChangedText) {
  ScratchDir dir;
  const std::string a = read_bytes(sample("nifty_new.log")) + read_bytes(sample("abcnet.log"));
  const std::string b = read_bytes(sample("awatalk.log"));
  ASSERT_TRUE(write_archive(dir.file("a.log.gz"), ArchiveForm::GZIP, {{"a.log", a}}));
  ASSERT_TRUE(
      write_archive(dir.file("two.tar.gz"), ArchiveForm::TAR_GZ, {{"a.log", a}, {"b.log", b}}));
  ASSERT_TRUE(
      write_archive(dir.file("two.tar.xz"), ArchiveForm::TAR_XZ, {{"a.log", a}, {"b.log", b}}));
  ASSERT_TRUE(
      write_archive(dir.file("two.tar.bz2"), ArchiveForm::TAR_BZ2, {{"a.log", a}, {"b.log", b}}));
  ASSERT_TRUE(write_archive(dir.file("one.zip"), ArchiveForm::ZIP, {{"a.log", a}}));
  ASSERT_TRUE(write_archive(dir.file("one.7z"), ArchiveForm::SEVEN_ZIP, {{"a.log", a}}));
  write_bytes(dir.file("one.lzh"), lzh5_member("a.log", a) + '\0');
  const struct Case {
    std::string file;
    std::string opened;  // the name opened: the file, or a member of it
  } cases[] = {
      {"a.log.gz", "a.log.gz"},
      {"two.tar.gz", "two.tar.gz:a.log"},
      {"two.tar.xz", "two.tar.xz:a.log"},
      {"two.tar.bz2", "two.tar.bz2:a.log"},
      {"one.zip", "one.zip"},
      {"one.7z", "one.7z"},
      {"one.lzh", "one.lzh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string whole = read_bytes(dir.file(c.file));
    const std::string flipped_path = dir.file("flipped-" + c.file);
    const std::string opened = dir.file("flipped-" + c.opened);
    {
      write_bytes(flipped_path, whole);
      TextStream s;
      ASSERT_EQ(open_input_file(opened, s), InputOpen::OPENED);
      ASSERT_EQ(all_of(s), a);
    }
    std::string changed;  // the offsets that opened with another text
    int refused = 0;
    for (size_t at = 0; at < whole.size(); ++at) {
      std::string bytes = whole;
      bytes[at] = static_cast<char>(bytes[at] ^ (1 << (at % 8)));
      write_bytes(flipped_path, bytes);
      TextStream s;
      const InputOpen r = open_input_file(opened, s);
      if (r == InputOpen::OPENED) {
        if (all_of(s) != a) changed += " " + std::to_string(at);
      } else {
        EXPECT_TRUE(r == InputOpen::CANNOT_OPEN || r == InputOpen::MISSING)
            << "at " << at << ": " << static_cast<int>(r);
        ++refused;
      }
    }
    EXPECT_EQ(changed, "") << "of " << whole.size() << " bytes";
    // Most flips land in the compressed data, and are found.
    EXPECT_GT(refused, static_cast<int>(whole.size() / 2));
  }
}

// The definition file and the history are read as regular files only: a FIFO, a device
// or a directory is refused at once, never waited on.
TEST(InputFile, TextStreamsReadRegularFilesOnly) {
  ScratchDir dir;
  const std::string fifo = dir.file("VQ.DEF");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), dir.path()}) {
    SCOPED_TRACE(path);
    TextStream s;
    EXPECT_FALSE(s.open(path, StreamMode::Read));
  }
  write_bytes(dir.file("plain"), "x");
  TextStream s;
  EXPECT_TRUE(s.open(dir.file("plain"), StreamMode::Read));
}

}  // namespace
