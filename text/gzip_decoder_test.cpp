/*
 * Checks that gzip data counts as whole only when it ends where a member ends, with the member's
 * checks passed. The cases are built from members made by zlib's own deflate, some of them cut,
 * extended or with one bit flipped. Each is fed to the decoder in three piece sizes, so that a
 * result depending on where the input is cut would show.
 */
#include "text/gzip_decoder.h"

#include <zlib.h>

#include <gtest/gtest.h>
#include <string>

namespace {

// `data` as one gzip member, made by zlib.
std::string gzipped(const std::string& data) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // Asked after deflateInit2, deflateBound allows for the gzip header and trailer too, so a single
  // deflate call with Z_FINISH can end the member.
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Decodes `in` given in pieces of `piece` bytes into a small output buffer: the bytes
// made, and whether the data was whole and never bad.
std::string decoded(const std::string& in, size_t piece, bool& whole) {
  GzipDecoder gzip;
  std::string out;
  // Kept small so that one piece of input can take several MADE steps before NEEDS_INPUT.
  char buf[100];
  for (size_t at = 0; at < in.size(); at += piece) {
    gzip.give(in.data() + at, std::min(piece, in.size() - at));
    for (size_t made = 0;;) {
      const GzipStep step = gzip.take(buf, sizeof buf, made);
      if (step == GzipStep::BAD_DATA) {
        whole = false;
        return out;
      }
      if (step == GzipStep::NEEDS_INPUT) break;
      out.append(buf, made);
    }
  }
  // Empty input never enters the loop: no member has ended, so this is false.
  whole = gzip.whole();
  return out;
}

TEST(GzipDecoder, WholeDataEndsWhereAMemberEndsAndPassesItsChecks) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\r\n";
  const std::string one = gzipped(text), two = gzipped("second\r\n");
  std::string bad_crc = one;
  // The trailer is the CRC-32 and then the length, four bytes each: size - 6 falls in the first,
  // size - 2 in the second.
  bad_crc[bad_crc.size() - 6] ^= 0x01;
  std::string bad_length = one;
  bad_length[bad_length.size() - 2] ^= 0x01;
  const struct {
    const char* what;
    std::string in;
    bool whole;
    std::string out;  // when whole
  } cases[] = {
      {"one member", one, true, text},
      {"two members", one + two, true, text + "second\r\n"},
      {"nothing", "", false, ""},
      {"cut in the trailer", one.substr(0, one.size() - 1), false, ""},
      {"cut in the second member's header", one + two.substr(0, 5), false, ""},
      {"bytes after the last member", one + "junk", false, ""},
      {"a changed CRC", bad_crc, false, ""},
      {"a changed length", bad_length, false, ""},
      {"no gzip at all", text, false, ""},
  };
  for (const auto& c : cases) {
    for (const size_t piece : {size_t{1}, size_t{7}, size_t{65536}}) {
      SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
      bool whole = false;
      const std::string out = decoded(c.in, piece, whole);
      EXPECT_EQ(whole, c.whole);
      // Data that is not whole may still have given out bytes before its fault was found, so its
      // text is not compared.
      if (c.whole) {
        EXPECT_EQ(out, c.out);
      }
    }
  }
}

}  // namespace
