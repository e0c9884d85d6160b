#include "text/cp932_tables.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

namespace {

// What iconv_open returns when it fails.
const iconv_t NO_ICONV = reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1));

constexpr unsigned PLANES = 17;
constexpr size_t PLANE_SIZE = 0x10000;

// A descriptor, closed at the end of the scope.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (cd_ != NO_ICONV) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool open() const { return cd_ != NO_ICONV; }

  // Converts all of `in` from the initial state, and with `flush` writes out what the
  // converter holds back; the bytes made go to out (room for `room`). -1 and errno as
  // iconv leaves them, else the bytes made.
  ssize_t whole(std::string_view in, char* out, size_t room, bool flush = false) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char buffer[8];
    std::memcpy(buffer, in.data(), in.size());
    char* from = buffer;
    size_t left = in.size();
    char* to = out;
    if (iconv(cd_, &from, &left, &to, &room) == static_cast<size_t>(-1)) return -1;
    if (left != 0) {
      errno = EILSEQ;
      return -1;
    }
    if (flush && iconv(cd_, nullptr, nullptr, &to, &room) == static_cast<size_t>(-1)) return -1;
    return to - out;
  }

 private:
  iconv_t cd_;
};

// The bytes iconv made of one character as an entry.
Cp932Out as_entry(const char* bytes, ssize_t size) {
  if (size == 0) return CP932_NOTHING;
  if (size == 1) return static_cast<unsigned char>(bytes[0]);
  if (size == 2)
    return static_cast<Cp932Out>(static_cast<unsigned char>(bytes[0]) << 8 |
                                 static_cast<unsigned char>(bytes[1]));
  return CP932_NONE;  // CP932 writes no character in more than two bytes
}

std::unique_ptr<Cp932Out[]> build_plane(unsigned plane) {
  Iconv to_cp932("CP932", "UTF-32LE");
  if (!to_cp932.open()) return nullptr;
  std::unique_ptr<Cp932Out[]> table(new Cp932Out[PLANE_SIZE]);
  for (uint32_t low = 0; low < PLANE_SIZE; ++low) {
    const uint32_t c = plane << 16 | low;
    const char in[4] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8 & 0xFF),
                        static_cast<char>(c >> 16), 0};
    char out[8];
    const ssize_t made = to_cp932.whole(std::string_view(in, 4), out, sizeof out);
    table[low] = made < 0 ? CP932_NONE : as_entry(out, made);
  }
  return table;
}

// The entry of the code point that UTF-32LE bytes hold.
Cp932Out of_code_point(const char* utf32) {
  uint32_t c = 0;
  for (int k = 3; k >= 0; --k) c = c << 8 | static_cast<unsigned char>(utf32[k]);
  if (c >> 16 >= PLANES) return CP932_NONE;
  const Cp932Out* plane = cp932_plane(c >> 16);
  return plane ? plane[c & 0xFFFF] : CP932_NONE;
}

// What iconv makes of the EUC-JP bytes `in`: one character, EUC_CUT, EUC_ILLEGAL; false
// when it is none of these (a character of more than one code point, or bytes left).
bool euc_entry(Iconv& from_euc, std::string_view in, Cp932Out& entry) {
  char wide[16];
  const ssize_t made = from_euc.whole(in, wide, sizeof wide);
  if (made < 0) {
    if (errno == EINVAL) {
      entry = EUC_CUT;
      return true;
    }
    entry = EUC_ILLEGAL;
    return errno == EILSEQ;
  }
  if (made == 0) {
    entry = CP932_NOTHING;
    return true;
  }
  if (made != 4) return false;
  entry = of_code_point(wide);
  return true;
}

// Adds a row of 256 entries for the bytes `prefix` and one more; returns where it begins.
bool add_euc_row(Iconv& from_euc, std::string prefix, EucTable& t, uint32_t& begins) {
  begins = static_cast<uint32_t>(t.rows.size());
  t.rows.resize(t.rows.size() + 256);
  prefix += '\0';
  for (unsigned b = 0; b < 256; ++b) {
    prefix.back() = static_cast<char>(b);
    if (!euc_entry(from_euc, prefix, t.rows[begins + b])) return false;
  }
  return true;
}

bool fill_euc_rows(Iconv& from_euc, EucTable& t) {
  t.third_row.assign(0x10000, 0);
  for (unsigned b0 = 0; b0 < 256; ++b0) {
    if (!euc_entry(from_euc, std::string(1, static_cast<char>(b0)), t.first[b0])) return false;
    if (t.first[b0] != EUC_CUT) continue;
    if (!add_euc_row(from_euc, std::string(1, static_cast<char>(b0)), t, t.second_row[b0]))
      return false;
    for (unsigned b1 = 0; b1 < 256; ++b1) {
      if (t.second(b0, b1) != EUC_CUT) continue;
      const std::string two{static_cast<char>(b0), static_cast<char>(b1)};
      if (!add_euc_row(from_euc, two, t, t.third_row[b0 << 8 | b1])) return false;
      // No character of EUC-JP takes more than three bytes.
      for (unsigned b2 = 0; b2 < 256; ++b2)
        if (t.third(b0, b1, b2) == EUC_CUT) return false;
    }
  }
  return true;
}

// Whether every byte below 80h is itself and no byte of a longer character.
bool ascii_stands_alone(const EucTable& t) {
  for (unsigned b = 0; b < 0x80; ++b)
    if (t.first[b] != b) return false;
  for (size_t k = 0; k < t.rows.size(); ++k)
    if (k % 256 < 0x80 && t.rows[k] != EUC_ILLEGAL) return false;
  return true;
}

EucTable build_euc_table() {
  EucTable t;
  Iconv from_euc("UTF-32LE", "EUC-JP-MS");
  Iconv plain("UTF-32LE", "EUC-JP");
  Iconv& decoder = from_euc.open() ? from_euc : plain;
  if (!decoder.open() || !cp932_plane(0) || !fill_euc_rows(decoder, t)) return EucTable{};
  t.ready = true;
  t.ascii_alone = ascii_stands_alone(t);
  return t;
}

constexpr size_t X0213_PLANE = 94 * 94;

std::unique_ptr<X0213Out[]> build_x0213() {
  std::unique_ptr<X0213Out[]> table(new X0213Out[2 * X0213_PLANE]);
  Iconv from_x0213("UTF-32LE", "EUC-JISX0213");
  if (!from_x0213.open() || !cp932_plane(0)) return table;  // every pair EUC_ILLEGAL
  for (size_t k = 0; k < 2 * X0213_PLANE; ++k) {
    std::string pair;
    if (k >= X0213_PLANE) pair += '\x8f';
    pair += static_cast<char>(0xA1 + k % X0213_PLANE / 94);
    pair += static_cast<char>(0xA1 + k % 94);
    char wide[32];
    const ssize_t made = from_x0213.whole(pair, wide, sizeof wide, true);
    if (made < 4) continue;
    table[k].first = of_code_point(wide);
    if (made >= 8) table[k].second = of_code_point(wide + 4);
  }
  return table;
}

}  // namespace

const Cp932Out* cp932_plane(unsigned plane) {
  static std::once_flag built[PLANES];
  static std::unique_ptr<Cp932Out[]> planes[PLANES];
  if (plane >= PLANES) return nullptr;
  std::call_once(built[plane], [plane] { planes[plane] = build_plane(plane); });
  return planes[plane].get();
}

const EucTable& euc_table() {
  static const EucTable table = build_euc_table();
  return table;
}

X0213Out x0213_pair(int plane, unsigned row, unsigned cell) {
  static const std::unique_ptr<X0213Out[]> table = build_x0213();
  if (row < 0x21 || row > 0x7E || cell < 0x21 || cell > 0x7E || plane < 1 || plane > 2)
    return X0213Out{};
  return table[static_cast<size_t>(plane - 1) * X0213_PLANE + (row - 0x21) * 94 + (cell - 0x21)];
}
