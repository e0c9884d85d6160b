#include "tests/iconv_transcoder.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace {

// The Shift-JIS form of 〓, written for every character that has none.
constexpr char GETA[] = "\x81\xac";

inline unsigned byte_at(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]); }
inline bool within(unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; }

iconv_t as_iconv(void* p) { return static_cast<iconv_t>(p); }
// What iconv_open returns when it fails.
const iconv_t NO_ICONV = reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1));

// Each piece of UTF-32LE handed to the encoder at most.
constexpr size_t WIDE_PIECE = 64 * 1024;

}  // namespace

IconvTranscoder::IconvTranscoder(LogEncoding from)
    : from_(from), decoder_(NO_ICONV), encoder_(NO_ICONV), x0213_(NO_ICONV) {
  const char* source = nullptr;
  switch (from) {
    case LogEncoding::UTF8: source = "UTF-8"; break;
    // The Microsoft form of EUC-JP holds the NEC and IBM characters of CP932 too; JIS text
    // is turned into EUC-JP first.
    case LogEncoding::EUCJP:
    case LogEncoding::JIS: source = "EUC-JP-MS"; break;
    default: return;
  }
  iconv_t d = iconv_open("UTF-32LE", source);
  if (d == NO_ICONV && from != LogEncoding::UTF8) d = iconv_open("UTF-32LE", "EUC-JP");
  decoder_ = d;
  encoder_ = iconv_open("CP932", "UTF-32LE");
}

IconvTranscoder::~IconvTranscoder() {
  if (as_iconv(x0213_) != NO_ICONV) iconv_close(as_iconv(x0213_));
  if (as_iconv(decoder_) != NO_ICONV) iconv_close(as_iconv(decoder_));
  if (as_iconv(encoder_) != NO_ICONV) iconv_close(as_iconv(encoder_));
}

bool IconvTranscoder::ready() const {
  return as_iconv(decoder_) != NO_ICONV && as_iconv(encoder_) != NO_ICONV;
}

void IconvTranscoder::replace_one(std::string& out) {
  encode(out);
  out += GETA;
  ++replaced_;
}

void IconvTranscoder::convert(std::string_view in, bool last, std::string& out) {
  if (!ready()) return;
  if (from_ == LogEncoding::JIS) {
    jis_to_euc(in, last, out);
  } else {
    if (!started_ && from_ == LogEncoding::UTF8) {
      // The mark may be cut by the end of a first piece shorter than it.
      std::string head = carry_ + std::string(in);
      if (head.size() < 3 && !last &&
          std::string_view("\xEF\xBB\xBF").substr(0, head.size()) == head) {
        carry_ = head;
        return;
      }
      carry_.clear();
      started_ = true;
      decode(std::string_view(head).substr(utf8_bom_length(head)), last, out);
      return;
    }
    decode(in, last, out);
  }
  started_ = true;
}

void IconvTranscoder::decode(std::string_view in, bool last, std::string& out) {
  std::string input = carry_;
  input.append(in);
  carry_.clear();
  char* from = input.data();
  size_t left = input.size();
  char wide[WIDE_PIECE];
  while (left > 0) {
    char* to = wide;
    size_t room = sizeof wide;
    const size_t r = iconv(as_iconv(decoder_), &from, &left, &to, &room);
    wide_.append(wide, static_cast<size_t>(to - wide));
    if (r != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) {
      encode(out);
    } else if (errno == EINVAL && !last) {
      carry_.assign(from, left);  // a character cut by the end of the piece
      break;
    } else if (errno == EINVAL) {
      replace_one(out);  // a character cut by the end of the log
      left = 0;
    } else {
      replace_one(out);  // a byte that begins no character
      ++from;
      --left;
    }
  }
  encode(out);
}

void IconvTranscoder::encode(std::string& out) {
  char* from = wide_.data();
  size_t left = wide_.size();
  char narrow[WIDE_PIECE];
  while (left >= 4) {
    char* to = narrow;
    size_t room = sizeof narrow;
    const size_t r = iconv(as_iconv(encoder_), &from, &left, &to, &room);
    out.append(narrow, static_cast<size_t>(to - narrow));
    if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // A character without a Shift-JIS form.
    out += GETA;
    ++replaced_;
    from += 4;
    left = left >= 4 ? left - 4 : 0;
  }
  wide_.erase(0, wide_.size() - left);
}

// ISO-2022-JP to EUC-JP: the designations ESC $ @ and ESC $ B (JIS X 0208), ESC ( I
// (half-width katakana), ESC $ ( D (JIS X 0212), ESC ( B and ESC ( J (ASCII) choose how
// the printable bytes that follow are read; ESC & @ (a revision note) is dropped. Bytes
// below 21h and 7Fh stand for themselves whatever set is designated.
void IconvTranscoder::decode_x0213(std::string_view pair, std::string& out) {
  if (as_iconv(x0213_) == NO_ICONV) x0213_ = iconv_open("UTF-32LE", "EUC-JISX0213");
  char wide[16];
  std::string input(pair);
  char* from = input.data();
  size_t left = input.size();
  char* to = wide;
  size_t room = sizeof wide;
  const bool decoded =
      as_iconv(x0213_) != NO_ICONV &&
      iconv(as_iconv(x0213_), &from, &left, &to, &room) != static_cast<size_t>(-1) &&
      iconv(as_iconv(x0213_), nullptr, nullptr, &to, &room) != static_cast<size_t>(-1);
  if (!decoded || to == wide) {
    if (as_iconv(x0213_) != NO_ICONV) iconv(as_iconv(x0213_), nullptr, nullptr, nullptr, nullptr);
    replace_one(out);
    return;
  }
  wide_.append(wide, static_cast<size_t>(to - wide));
  encode(out);
}

namespace {

// The character sets of ISO-2022-JP text; jis_set_ holds one (ASCII at the start).
enum JisSet { JIS_ASCII, JIS_KANJI, JIS_KANA, JIS_SUPPLEMENT, JIS_X0213_PLANE1, JIS_X0213_PLANE2 };

struct Designation {
  std::string_view sequence;  // after ESC
  int set;                    // the JisSet it designates; -1 for none
};
constexpr Designation DESIGNATIONS[] = {
    {"$@", JIS_KANJI},         {"$B", JIS_KANJI},
    {"(I", JIS_KANA},          {"$(D", JIS_SUPPLEMENT},
    {"$(O", JIS_X0213_PLANE1}, {"$(Q", JIS_X0213_PLANE1},
    {"$(P", JIS_X0213_PLANE2}, {"(B", JIS_ASCII},
    {"(J", JIS_ASCII},         {"&@", -1},
};

}  // namespace

void IconvTranscoder::jis_to_euc(std::string_view in, bool last, std::string& out) {
  std::string euc;
  std::string input = jis_carry_;
  input.append(in);
  jis_carry_.clear();
  const std::string_view s = input;
  for (size_t i = 0; i < s.size();) {
    const size_t taken = jis_step(s, i, last, euc, out);
    if (taken == 0) {
      jis_carry_.assign(s.substr(i));
      break;
    }
    i += taken;
  }
  decode(euc, last, out);
}

size_t IconvTranscoder::jis_step(std::string_view s, size_t i, bool last, std::string& euc,
                                 std::string& out) {
  const unsigned b = byte_at(s, i);
  if (b == 0x1B) return jis_escape(s, i, last, euc);
  if (!within(b, 0x21, 0x7E) || jis_set_ == JIS_ASCII) {
    // 8-bit bytes in JIS text: half-width katakana are taken as such, others are bad.
    if (within(b, 0xA1, 0xDF)) euc += '\x8e';
    euc += static_cast<char>(b);
    return 1;
  }
  if (jis_set_ == JIS_KANA) {
    euc += '\x8e';
    euc += static_cast<char>(b | 0x80);
    return 1;
  }
  return jis_pair(s, i, last, euc, out);
}

// A designation switches the set; any other ESC is kept as a byte of the text.
size_t IconvTranscoder::jis_escape(std::string_view s, size_t i, bool last, std::string& euc) {
  const std::string_view rest = s.substr(i + 1);
  bool cut = false;
  for (const Designation& d : DESIGNATIONS) {
    if (rest.substr(0, d.sequence.size()) == d.sequence) {
      if (d.set >= 0) jis_set_ = d.set;
      return 1 + d.sequence.size();
    }
    if (!last && rest.size() < d.sequence.size() && d.sequence.substr(0, rest.size()) == rest)
      cut = true;
  }
  if (cut) return 0;
  euc += '\x1b';
  return 1;
}

// A pair of JIS X 0208, 0212 or 0213.
size_t IconvTranscoder::jis_pair(std::string_view s, size_t i, bool last, std::string& euc,
                                 std::string& out) {
  if (i + 1 >= s.size() && !last) return 0;
  const unsigned b = byte_at(s, i);
  const unsigned t = i + 1 < s.size() ? byte_at(s, i + 1) : 0;
  if (!within(t, 0x21, 0x7E)) {
    euc += '\xff';  // no character: it becomes 〓
    return 1;
  }
  if (jis_set_ == JIS_X0213_PLANE1 || jis_set_ == JIS_X0213_PLANE2) {
    // Decoded on their own, after the text before them.
    decode(euc, false, out);
    euc.clear();
    std::string pair;
    if (jis_set_ == JIS_X0213_PLANE2) pair += '\x8f';
    pair += static_cast<char>(b | 0x80);
    pair += static_cast<char>(t | 0x80);
    decode_x0213(pair, out);
    return 2;
  }
  if (jis_set_ == JIS_SUPPLEMENT) euc += '\x8f';
  euc += static_cast<char>(b | 0x80);
  euc += static_cast<char>(t | 0x80);
  return 2;
}

std::string iconv_convert(LogEncoding from, std::string_view text, uint64_t* replaced) {
  IconvTranscoder t(from);
  std::string out;
  t.convert(text, false, out);
  t.convert({}, true, out);
  if (replaced) *replaced = t.replaced();
  return out;
}
