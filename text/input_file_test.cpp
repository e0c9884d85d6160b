#include "text/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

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
