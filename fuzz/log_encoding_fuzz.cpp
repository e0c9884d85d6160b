// The guess and the conversion of UTF-8, EUC-JP and ISO-2022-JP logs to Shift-JIS over
// any bytes: a prefix that settles the guess as Shift-JIS settles it for the whole text,
// and ASCII in front of a text leaves its guess as it is;
// cut into pieces anywhere it gives the same text and count as in one piece, the text
// and count the iconv conversion (tests/iconv_transcoder.h) gives, and the same again
// converted in parts of a few bytes on threads (convert_into_spool); UTF-8 converts as a
// model does it character by character with the C library's decoder (mbrtowc in
// C.UTF-8) and iconv for each character: a byte that begins no character is one 〓, a
// character cut by the end one 〓, a character without a Shift-JIS form one 〓.
#include <iconv.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "tests/iconv_transcoder.h"
#include "text/log_conversion.h"
#include "text/log_encoding.h"
#include "text/log_transcoder.h"
#include "text/spool_file.h"

namespace {

constexpr char GETA[] = "\x81\xac";
constexpr LogEncoding ENCODINGS[] = {LogEncoding::UTF8, LogEncoding::EUCJP, LogEncoding::JIS};

std::string convert(LogEncoding from, std::string_view text, size_t piece, uint64_t& replaced) {
  LogTranscoder t(from);
  if (!t.ready()) std::abort();
  std::string out;
  for (size_t i = 0; i < text.size(); i += piece) t.convert(text.substr(i, piece), false, out);
  t.convert({}, true, out);
  replaced = t.replaced();
  return out;
}

std::string model_utf8(std::string_view text, uint64_t& replaced) {
  static iconv_t cd = iconv_open("CP932", "UTF-32LE");
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::string out;
  replaced = 0;
  for (size_t i = 0; i < text.size();) {
    std::mbstate_t state{};
    wchar_t wc = 0;
    const size_t n = std::mbrtowc(&wc, text.data() + i, text.size() - i, &state);
    if (n == static_cast<size_t>(-2)) {  // cut by the end
      out += GETA;
      ++replaced;
      break;
    }
    if (n == static_cast<size_t>(-1) || static_cast<unsigned long>(wc) > 0x10FFFF) {
      out += GETA;
      ++replaced;
      ++i;
      continue;
    }
    const size_t length = n == 0 ? 1 : n;  // a zero byte is a character of its own
    const auto u = static_cast<uint32_t>(wc);
    char in[4] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8 & 0xFF),
                  static_cast<char>(u >> 16 & 0xFF), static_cast<char>(u >> 24)};
    char buf[8];
    char* src = in;
    char* dst = buf;
    size_t left = 4, room = sizeof buf;
    if (iconv(cd, &src, &left, &dst, &room) == static_cast<size_t>(-1)) {
      out += GETA;
      ++replaced;
    } else {
      out.append(buf, static_cast<size_t>(dst - buf));
    }
    i += length;
  }
  return out;
}

// The text converted in parts of `part` bytes on two threads into a spool file.
std::string split_convert(LogEncoding encoding, std::string_view text, size_t part,
                          uint64_t& replaced) {
  const MemoryFile log(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const int from = log.reopen();
  const int spool = memfd_create("fuzz-spool", MFD_CLOEXEC);
  if (from < 0 || spool < 0) std::abort();
  const ConversionSplit split{.threads = 2, .part_size = part, .min_log_size = 0};
  if (convert_into_spool(from, spool, encoding, {}, replaced, split) != InputOpen::OPENED)
    std::abort();
  std::string out(static_cast<size_t>(lseek(spool, 0, SEEK_END)), '\0');
  if (pread(spool, out.data(), out.size(), 0) != static_cast<ssize_t>(out.size())) std::abort();
  close(spool);
  close(from);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool locale_set = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
  if (!locale_set || size == 0) return 0;
  const size_t piece = 1 + data[0] % 7;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  // A prefix that settles the guess settles it for every longer sample.
  const size_t lf = text.substr(0, text.size() / 2).rfind('\n');
  if (lf != std::string_view::npos && prefix_settles_sjis(text.substr(0, lf + 1)) &&
      guess_log_encoding(text) != LogEncoding::SJIS)
    std::abort();
  // ASCII in front of a text changes no guess (a byte-order mark counts only at the very
  // start), so a file's guess may begin at its first byte that is no ASCII.
  if (utf8_bom_length(text) == 0 &&
      guess_log_encoding(std::string(1 + data[0] % 61, 'a') + std::string(text)) !=
          guess_log_encoding(text))
    std::abort();
  for (LogEncoding from : ENCODINGS) {
    uint64_t whole_count = 0, piece_count = 0;
    const std::string whole = convert(from, text, text.size() + 1, whole_count);
    if (convert(from, text, piece, piece_count) != whole || piece_count != whole_count)
      std::abort();
    uint64_t iconv_count = 0, split_count = 0;
    if (iconv_convert(from, text, &iconv_count) != whole || iconv_count != whole_count)
      std::abort();
    // In parts for one encoding an input (threads cost more than the rest of the run).
    if (from == ENCODINGS[data[0] / 7 % 3] &&
        (split_convert(from, text, piece, split_count) != whole || split_count != whole_count))
      std::abort();
    if (from == LogEncoding::UTF8) {
      uint64_t model_count = 0;
      if (model_utf8(text, model_count) != whole || model_count != whole_count) std::abort();
    }
  }
  guess_log_encoding(text);
  return 0;
}
