#include "text/log_transcoder.h"

#include <cstring>
#include <utility>

#include "text/cp932_tables.h"

namespace {

inline unsigned byte_at(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]); }
constexpr bool within(unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; }
inline bool continuation(unsigned b) { return (b & 0xC0) == 0x80; }

// `in` after the bytes `carry` kept from the piece before it, which it then no longer
// holds: joined in `joined` when there are any.
std::string_view after_carry(std::string& carry, std::string_view in, std::string& joined) {
  if (carry.empty()) return in;
  joined = std::move(carry);
  joined.append(in);
  carry.clear();
  return joined;
}

// Writes what a character becomes; true when it is 〓.
inline bool put(Cp932Out e, char*& o) {
  if (e < 0x100) {
    *o++ = static_cast<char>(e);
    return false;
  }
  if (is_cp932_bytes(e)) {
    *o++ = static_cast<char>(e >> 8);
    *o++ = static_cast<char>(e & 0xFF);
    return false;
  }
  if (e == CP932_NOTHING) return false;
  *o++ = '\x81';
  *o++ = '\xac';
  return true;
}

// Copies the bytes below 80h from p on, eight at a time while they last; returns where
// the first other byte (or the end) is.
inline const unsigned char* copy_ascii(const unsigned char* p, const unsigned char* end, char*& o) {
  constexpr uint64_t HIGH = 0x8080808080808080u;
  while (end - p >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    if ((w & HIGH) != 0) break;
    std::memcpy(o, p, 8);
    o += 8;
    p += 8;
  }
  while (p < end && *p < 0x80) *o++ = static_cast<char>(*p++);
  return p;
}

// What a first byte of UTF-8 begins, as the system's decoder reads it: the length of its
// sequence and the range of the byte after it. Lengths 5 and 6 (F8h-FDh) and the
// code points past 10FFFFh (F5h-F7h) are never characters, but their first bytes wait for
// the bytes after them at the end of a piece as the others do. Length 0: no first byte.
struct Utf8Lead {
  uint8_t length = 0;
  uint8_t low = 0x80, high = 0xBF;
};

constexpr Utf8Lead utf8_lead(unsigned b) {
  if (b < 0x80) return {.length = 1};
  if (within(b, 0xC2, 0xDF)) return {.length = 2};
  if (b == 0xE0) return {.length = 3, .low = 0xA0};
  if (b == 0xED) return {.length = 3, .high = 0x9F};
  if (within(b, 0xE1, 0xEF)) return {.length = 3};
  if (b == 0xF0) return {.length = 4, .low = 0x90};
  if (b == 0xF4) return {.length = 4, .high = 0x8F};
  if (within(b, 0xF1, 0xF7)) return {.length = 4};
  if (within(b, 0xF8, 0xFB)) return {.length = 5};
  if (within(b, 0xFC, 0xFD)) return {.length = 6};
  return {};
}

struct Utf8Leads {
  Utf8Lead of[256];
  constexpr Utf8Leads() {
    for (unsigned b = 0; b < 256; ++b) of[b] = utf8_lead(b);
  }
};
constexpr Utf8Leads UTF8_LEADS;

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

// The designation that `rest` (the bytes after an ESC) begins with, or null.
const Designation* designation_at(std::string_view rest) {
  for (const Designation& d : DESIGNATIONS)
    if (rest.substr(0, d.sequence.size()) == d.sequence) return &d;
  return nullptr;
}

}  // namespace

bool log_splits(LogEncoding from) {
  if (from == LogEncoding::UTF8) return cp932_plane(0) != nullptr;
  if (from != LogEncoding::EUCJP && from != LogEncoding::JIS) return false;
  return euc_table().ready && euc_table().ascii_alone;
}

bool last_jis_designation(std::string_view text, JisSet& set) {
  for (size_t end = text.size(); end > 0;) {
    const void* esc = memrchr(text.data(), 0x1B, end);
    if (!esc) return false;
    const size_t i = static_cast<size_t>(static_cast<const char*>(esc) - text.data());
    const Designation* d = designation_at(text.substr(i + 1));
    if (d && d->set >= 0) {
      set = static_cast<JisSet>(d->set);
      return true;
    }
    end = i;
  }
  return false;
}

LogTranscoder::LogTranscoder(LogEncoding from, TranscodeStart start)
    : from_(from), started_(!start.log_start), jis_set_(start.jis_set) {
  if (from == LogEncoding::UTF8) {
    const Cp932Out* bmp = cp932_plane(0);
    ready_ = bmp != nullptr;
    ascii_alone_ = ready_;
    for (unsigned b = 0; ready_ && b < 0x80; ++b) ascii_alone_ = ascii_alone_ && bmp[b] == b;
  } else if (from == LogEncoding::EUCJP || from == LogEncoding::JIS) {
    ready_ = euc_table().ready;
    ascii_alone_ = euc_table().ascii_alone;
  }
}

char* LogTranscoder::geta(char* o) {
  ++replaced_;
  *o++ = '\x81';
  *o++ = '\xac';
  return o;
}

void LogTranscoder::convert(std::string_view in, bool last, std::string& out) {
  const size_t before = out.size();
  out.resize(before + room(in.size()));
  char* end = convert(in, last, out.data() + before);
  out.resize(static_cast<size_t>(end - out.data()));
}

char* LogTranscoder::convert(std::string_view in, bool last, char* out) {
  if (!ready_) return out;
  if (from_ == LogEncoding::JIS) {
    out = jis_to_euc(in, last, out);
  } else if (!started_ && from_ == LogEncoding::UTF8) {
    // The mark may be cut by the end of a first piece shorter than it.
    constexpr std::string_view MARK = "\xEF\xBB\xBF";
    std::string joined;
    const std::string_view head = after_carry(carry_, in, joined);
    if (head.size() < MARK.size() && !last && MARK.substr(0, head.size()) == head) {
      carry_.assign(head);
      return out;
    }
    started_ = true;
    return decode(head.substr(utf8_bom_length(head)), last, out);
  } else {
    out = decode(in, last, out);
  }
  started_ = true;
  return out;
}

char* LogTranscoder::decode(std::string_view in, bool last, char* o) {
  std::string joined;
  in = after_carry(carry_, in, joined);
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const unsigned char* end = p + in.size();
  const unsigned char* cut =
      from_ == LogEncoding::UTF8 ? decode_utf8(p, end, o) : decode_euc(p, end, o);
  if (cut == end) return o;
  if (!last) {
    carry_.assign(reinterpret_cast<const char*>(cut), static_cast<size_t>(end - cut));
    return o;
  }
  return geta(o);  // a character cut by the end of the log
}

// Returns where a character cut by `end` begins (end for none).
const unsigned char* LogTranscoder::decode_utf8(const unsigned char* p, const unsigned char* end,
                                                char*& o) {
  const Cp932Out* bmp = cp932_plane(0);
  while (p < end) {
    const unsigned b = *p;
    if (b < 0x80 && ascii_alone_) {
      p = copy_ascii(p, end, o);
      continue;
    }
    // Most of Japanese: a character of three bytes whose second byte may be any
    // continuation byte (E1h-ECh, EEh, EFh), read at once.
    if (end - p >= 3 && (b & 0xF0) == 0xE0 && b != 0xE0 && b != 0xED && continuation(p[1]) &&
        continuation(p[2])) {
      const uint32_t c = (b & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
      if (put(bmp[c], o)) ++replaced_;
      p += 3;
      continue;
    }
    const Utf8Lead lead = UTF8_LEADS.of[b];
    const size_t n = lead.length;
    if (n > static_cast<size_t>(end - p)) {
      // Cut by the end when every byte there is a continuation byte.
      const unsigned char* k = p + 1;
      while (k < end && continuation(*k)) ++k;
      if (k == end) return p;
    }
    bool good = n != 0 && n <= 4 && n <= static_cast<size_t>(end - p) && b <= 0xF4;
    uint32_t c = n == 1 ? b : b & (0x7Fu >> n);
    for (size_t k = 1; good && k < n; ++k) {
      const unsigned t = p[k];
      good = k == 1 ? within(t, lead.low, lead.high) : continuation(t);
      c = c << 6 | (t & 0x3F);
    }
    if (!good) {
      o = geta(o);
      ++p;
      continue;
    }
    const Cp932Out* plane = c < 0x10000 ? bmp : cp932_plane(c >> 16);
    if (put(plane ? plane[c & 0xFFFF] : CP932_NONE, o)) ++replaced_;
    p += n;
  }
  return end;
}

const unsigned char* LogTranscoder::decode_euc(const unsigned char* p, const unsigned char* end,
                                               char*& o) {
  const EucTable& t = euc_table();
  while (p < end) {
    const unsigned b = *p;
    if (b < 0x80 && ascii_alone_) {
      p = copy_ascii(p, end, o);
      continue;
    }
    Cp932Out e = t.first[b];
    size_t n = 1;
    if (e == EUC_CUT) {
      if (end - p < 2) return p;
      e = t.second(b, p[1]);
      n = 2;
      if (e == EUC_CUT) {
        if (end - p < 3) return p;
        e = t.third(b, p[1], p[2]);
        n = 3;
      }
    }
    if (e == EUC_ILLEGAL) n = 1;  // the next byte may begin a character
    if (put(e, o)) ++replaced_;
    p += n;
  }
  return end;
}

char* LogTranscoder::jis_to_euc(std::string_view in, bool last, char* o) {
  euc_.clear();
  std::string joined;
  in = after_carry(jis_carry_, in, joined);
  for (size_t i = 0; i < in.size();) {
    const size_t taken = jis_step(in, i, last, o);
    if (taken == 0) {
      jis_carry_.assign(in.substr(i));
      break;
    }
    i += taken;
  }
  return decode(euc_, last, o);
}

size_t LogTranscoder::jis_step(std::string_view s, size_t i, bool last, char*& o) {
  const unsigned b = byte_at(s, i);
  if (b == 0x1B) return jis_escape(s, i, last);
  if (!within(b, 0x21, 0x7E) || jis_set_ == JIS_ASCII) {
    // 8-bit bytes in JIS text: half-width katakana are taken as such, others are bad.
    if (within(b, 0xA1, 0xDF)) euc_ += '\x8e';
    euc_ += static_cast<char>(b);
    return 1;
  }
  if (jis_set_ == JIS_KANA) {
    euc_ += '\x8e';
    euc_ += static_cast<char>(b | 0x80);
    return 1;
  }
  return jis_pair(s, i, last, o);
}

// A designation switches the set; any other ESC is kept as a byte of the text.
size_t LogTranscoder::jis_escape(std::string_view s, size_t i, bool last) {
  const std::string_view rest = s.substr(i + 1);
  if (const Designation* d = designation_at(rest)) {
    if (d->set >= 0) jis_set_ = static_cast<JisSet>(d->set);
    return 1 + d->sequence.size();
  }
  for (const Designation& d : DESIGNATIONS)
    if (!last && rest.size() < d.sequence.size() && d.sequence.substr(0, rest.size()) == rest)
      return 0;  // perhaps a designation cut by the end of the piece
  euc_ += '\x1b';
  return 1;
}

// A pair of JIS X 0208, 0212 or 0213.
size_t LogTranscoder::jis_pair(std::string_view s, size_t i, bool last, char*& o) {
  if (i + 1 >= s.size() && !last) return 0;
  const unsigned b = byte_at(s, i);
  const unsigned t = i + 1 < s.size() ? byte_at(s, i + 1) : 0;
  if (!within(t, 0x21, 0x7E)) {
    euc_ += '\xff';  // no character: it becomes 〓
    return 1;
  }
  if (jis_set_ == JIS_X0213_PLANE1 || jis_set_ == JIS_X0213_PLANE2) {
    // Converted on their own, after the text before them.
    o = decode(euc_, false, o);
    euc_.clear();
    const X0213Out x = x0213_pair(jis_set_ == JIS_X0213_PLANE2 ? 2 : 1, b, t);
    if (x.first == EUC_ILLEGAL) {
      o = geta(o);
    } else {
      if (put(x.first, o)) ++replaced_;
      if (put(x.second, o)) ++replaced_;
    }
    return 2;
  }
  if (jis_set_ == JIS_SUPPLEMENT) euc_ += '\x8f';
  euc_ += static_cast<char>(b | 0x80);
  euc_ += static_cast<char>(t | 0x80);
  return 2;
}
