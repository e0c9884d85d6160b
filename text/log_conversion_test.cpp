#include "text/log_conversion.h"

#include <gtest/gtest.h>
#include <string>

#include "tests/archive_fixtures.h"
#include "tests/test_support.h"
#include "text/archive_input.h"
#include "text/sjis.h"
#include "text/text_stream.h"

namespace {

struct Hooks {
  int abandon_at = -1;  // the call of abandon that answers true; -1 never
  int abandon_calls = 0;
  uint64_t progress = 0;
  InputCopyHooks hooks() {
    return InputCopyHooks{
        .abandon =
            [](void* c) {
              Hooks* h = static_cast<Hooks*>(c);
              return ++h->abandon_calls == h->abandon_at;
            },
        .progress = [](void* c, uint64_t bytes) { static_cast<Hooks*>(c)->progress = bytes; },
        .context = this,
    };
  }
};

std::string all_of(TextStream& s) {
  std::string out;
  char buf[4096];
  for (size_t n; (n = s.read_raw(buf, sizeof buf)) > 0;) out.append(buf, n);
  return out;
}

// A converted log and an archive member are copied as a stream is: the progress is told,
// and the abandon hook stops the copy with nothing opened.
TEST(SpooledCopies, ConvertedLogsAndMembersAreCopiedAsStreamsAre) {
  ScratchDir dir;
  std::string sjis;
  while (sjis.size() < 300000) sjis += utf8_to_sjis("00001/00000 ABC01234  名前  件名\r\n本文\r\n");
  write_bytes(dir.file("utf8.log"), sjis_to_utf8(sjis));
  write_bytes(dir.file("logs.lzh"), lzh_member("a.log", sjis) + '\0');
  for (const std::string& name : {dir.file("utf8.log"), dir.file("logs.lzh")}) {
    TextStream stream;
    Hooks done;
    InputInfo info;
    ASSERT_EQ(open_input_file(name, stream, done.hooks(), {}, &info), InputOpen::OPENED) << name;
    EXPECT_EQ(all_of(stream), sjis) << name;
    EXPECT_EQ(done.progress, sjis.size()) << name;
    Hooks stop{.abandon_at = 2};
    TextStream abandoned;
    EXPECT_EQ(open_input_file(name, abandoned, stop.hooks()), InputOpen::ABANDONED) << name;
    EXPECT_FALSE(abandoned.is_open()) << name;
  }
  // What was found out: the encoding, and the member.
  TextStream stream;
  InputInfo info;
  ASSERT_EQ(open_input_file(dir.file("utf8.log"), stream, {}, {}, &info), InputOpen::OPENED);
  EXPECT_EQ(info.read_as, LogEncoding::UTF8);
  ASSERT_EQ(open_input_file(dir.file("logs.lzh"), stream, {}, {}, &info), InputOpen::OPENED);
  EXPECT_EQ(info.read_as, LogEncoding::SJIS);
  EXPECT_EQ(info.archive, dir.file("logs.lzh"));
  EXPECT_EQ(info.member, "a.log");
  // The option wins over the guess.
  ASSERT_EQ(open_input_file(dir.file("utf8.log"), stream, {},
                            InputOptions{.encoding = LogEncoding::SJIS}, &info),
            InputOpen::OPENED);
  EXPECT_EQ(info.read_as, LogEncoding::SJIS);
  EXPECT_EQ(all_of(stream), sjis_to_utf8(sjis));
}

}  // namespace
