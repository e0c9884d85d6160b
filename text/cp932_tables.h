// Tables that turn characters into Shift-JIS (CP932) as the system's iconv does, for the
// conversion of logs in other encodings (text/log_transcoder.h): Unicode code points, the
// byte sequences of EUC-JP (its Microsoft form, which holds the NEC and IBM characters of
// CP932 too; plain EUC-JP where the system lacks it) and the pairs of JIS X 0213 (as
// EUC-JISX0213 reads them).
//
// Each table is built from iconv once, as it is first asked for, by converting every
// character (every code point of a Unicode plane, every sequence of one to three bytes of
// EUC-JP that iconv does not reject at an earlier byte, every JIS X 0213 pair) one at a
// time: the tables are what iconv answers, not a copy of a code page. A plane of Unicode is
// built when a code point of it is first looked up (the BMP, the most of a log, in about
// 2 ms). Built tables never change: any thread may read them, and a thread that asks for
// one being built waits for it.
#pragma once

#include <cstdint>
#include <vector>

// What a character becomes: below 100h one byte, else the pair lead << 8 | trail, or one of
// the marks below (no CP932 pair has trail byte FCh-FFh and lead FFh).
using Cp932Out = uint16_t;
inline constexpr Cp932Out CP932_NONE = 0xFFFF;     // a character CP932 lacks: 〓, counted
inline constexpr Cp932Out CP932_NOTHING = 0xFFFE;  // written as nothing (tag characters)
inline constexpr Cp932Out EUC_ILLEGAL = 0xFFFD;    // these bytes begin no character
inline constexpr Cp932Out EUC_CUT = 0xFFFC;        // the bytes so far begin a longer one

// Whether `out` is CP932 bytes (not a mark).
inline bool is_cp932_bytes(Cp932Out out) { return out < EUC_CUT; }

// The 65536 entries of Unicode plane `plane` (0-16) by the code point's low 16 bits:
// bytes, CP932_NONE or CP932_NOTHING. Null when the system has no conversion to CP932.
const Cp932Out* cp932_plane(unsigned plane);

// EUC-JP by its first, second and third byte. An entry of EUC_CUT leads on to the next
// byte's row; a row's entries are bytes, CP932_NONE, CP932_NOTHING, EUC_ILLEGAL or (but
// in the third row) EUC_CUT.
struct EucTable {
  bool ready = false;  // false when the system cannot read EUC-JP or write CP932
  // Every byte below 80h is a character of its own, as in ASCII (so a part of a log may
  // begin after one), and stands for itself.
  bool ascii_alone = false;
  Cp932Out first[256] = {};
  std::vector<Cp932Out> rows;       // rows of 256 entries, for the second and the third byte
  uint32_t second_row[256] = {};    // where the row of a first byte begins in rows
  std::vector<uint32_t> third_row;  // the same for (first << 8 | second)

  Cp932Out second(unsigned b0, unsigned b1) const { return rows[second_row[b0] + b1]; }
  Cp932Out third(unsigned b0, unsigned b1, unsigned b2) const {
    return rows[third_row[b0 << 8 | b1] + b2];
  }
};
const EucTable& euc_table();

// A JIS X 0213 pair: one character or two (a base and a combining mark), each bytes,
// CP932_NONE or CP932_NOTHING; `first` EUC_ILLEGAL when iconv reads no character there.
struct X0213Out {
  Cp932Out first = EUC_ILLEGAL;
  Cp932Out second = CP932_NOTHING;
};
// The pair (row, cell), each 21h-7Eh, of plane 1 or 2. EUC_ILLEGAL too when the system
// cannot read JIS X 0213.
X0213Out x0213_pair(int plane, unsigned row, unsigned cell);
