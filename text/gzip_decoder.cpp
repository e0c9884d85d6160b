#include "text/gzip_decoder.h"

GzipDecoder::GzipDecoder() {
  // 16 + the window bits: a gzip header and trailer around the deflate data.
  ready_ = inflateInit2(&z_, 16 + MAX_WBITS) == Z_OK;
}

GzipDecoder::~GzipDecoder() {
  if (ready_) inflateEnd(&z_);
}

void GzipDecoder::give(const char* in, size_t size) {
  // zlib does not write through next_in; its type only lacks the const.
  z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
  z_.avail_in = static_cast<uInt>(size);
}

GzipStep GzipDecoder::take(char* out, size_t room, size_t& made) {
  made = 0;
  if (!ready_) return GzipStep::BAD_DATA;
  for (;;) {
    if (z_.avail_in == 0) return GzipStep::NEEDS_INPUT;
    if (member_ended_) {
      // Another member follows the one that ended.
      if (inflateReset(&z_) != Z_OK) return GzipStep::BAD_DATA;
      member_ended_ = false;
    }
    z_.next_out = reinterpret_cast<Bytef*>(out);
    z_.avail_out = static_cast<uInt>(room);
    const int r = inflate(&z_, Z_NO_FLUSH);
    if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) return GzipStep::BAD_DATA;
    member_ended_ = r == Z_STREAM_END;
    made = room - z_.avail_out;
    if (made > 0) return GzipStep::MADE;
    // With input and room, zlib always moves on: no move at all is data it cannot read.
    if (r == Z_BUF_ERROR) return GzipStep::BAD_DATA;
  }
}
