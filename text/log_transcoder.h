// The conversion of a log in UTF-8, EUC-JP or ISO-2022-JP to Shift-JIS (CP932), piece by
// piece, through the tables of text/cp932_tables.h (built from the system's iconv): the
// text is what converting it with iconv, a character at a time, makes of it.
//
// Every byte below 80h that is no part of an escape sequence stays as it is (CR, LF, 1Ah,
// zero bytes), so lines keep their ends. A character Shift-JIS lacks, and a byte that is
// no character of the encoding, becomes 〓 (81ACh) and is counted: UTF-8 is read as the
// standard has it (no overlong forms, surrogates or code points past 10FFFFh), a bad
// sequence one 〓 a byte, and a character cut by the end of the log one 〓; EUC-JP as the
// Microsoft form (NEC and IBM rows, JIS X 0212 after 8Fh, half-width katakana after 8Eh).
// ISO-2022-JP is turned into EUC-JP as it is read: ESC $ @ and ESC $ B (JIS X 0208),
// ESC ( I (half-width katakana), ESC $ ( D (JIS X 0212), ESC $ ( O, Q and P (JIS X 0213),
// ESC ( B and ESC ( J (ASCII) choose how the printable bytes that follow are read; ESC & @
// is dropped; any other ESC stays a byte. A UTF-8 byte-order mark at the very start is
// dropped.
//
// A log may be converted in parts by transcoders of their own (text/log_conversion.h): a
// part begins after a byte splits_after takes, where each encoding is in a state the
// part's TranscodeStart tells, so the parts' texts joined are the text of the whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/log_encoding.h"

// The character sets of ISO-2022-JP text, as its designations choose them.
enum JisSet { JIS_ASCII, JIS_KANJI, JIS_KANA, JIS_SUPPLEMENT, JIS_X0213_PLANE1, JIS_X0213_PLANE2 };

// Where a transcoder begins.
struct TranscodeStart {
  // At the log's first byte (where a byte-order mark is dropped), or else just after a
  // byte splits_after takes.
  bool log_start = true;
  JisSet jis_set = JIS_ASCII;  // ISO-2022-JP: the set designated last before that point
};

// Whether a log may be split into parts right after the byte `b`: a control byte or a
// space, but ESC. UTF-8, EUC-JP and ISO-2022-JP each read one as a character of its own in
// any state, never as a byte of a longer character or of an escape sequence, so a reading
// of the whole log passes through the point after it with nothing pending.
inline bool splits_after(unsigned char b) { return b <= 0x20 && b != 0x1B; }

// Whether a log in `from` may be split so (for EUC-JP and ISO-2022-JP, as the system's
// EUC-JP reads every byte below 80h alone); false too when the system cannot convert it.
bool log_splits(LogEncoding from);

// The set the last designation in `text` chooses (each ESC is read as LogTranscoder reads
// it: the start of an escape sequence, which holds no ESC); false when there is none.
bool last_jis_designation(std::string_view text, JisSet& set);

class LogTranscoder {
 public:
  explicit LogTranscoder(LogEncoding from, TranscodeStart start = {});  // UTF8, EUCJP or JIS

  // False when the system cannot convert (no iconv for the encoding or for CP932).
  bool ready() const { return ready_; }
  // Converts `in`, appending the Shift-JIS text to `out`; a character cut at the end of
  // `in` waits for the next piece. `last` for the final piece (which may be empty): a cut
  // character at its end counts as a bad one.
  void convert(std::string_view in, bool last, std::string& out);
  // The same, written to `out`, which has room for room(in.size()) bytes; returns the end
  // of what was written.
  char* convert(std::string_view in, bool last, char* out);
  static constexpr size_t room(size_t in) { return 2 * in + 64; }
  // Characters turned into 〓 so far.
  uint64_t replaced() const { return replaced_; }

 private:
  char* decode(std::string_view in, bool last, char* o);
  const unsigned char* decode_utf8(const unsigned char* p, const unsigned char* end, char*& o);
  const unsigned char* decode_euc(const unsigned char* p, const unsigned char* end, char*& o);
  char* jis_to_euc(std::string_view in, bool last, char* o);
  // The steps of jis_to_euc over the text s from byte i: each returns the bytes it took,
  // 0 when they are cut at the end of a piece that is not the last (to be carried).
  size_t jis_step(std::string_view s, size_t i, bool last, char*& o);
  size_t jis_escape(std::string_view s, size_t i, bool last);
  size_t jis_pair(std::string_view s, size_t i, bool last, char*& o);
  char* geta(char* o);

  LogEncoding from_;
  bool ready_ = false;
  bool ascii_alone_ = false;  // bytes below 80h stand for themselves, one by one
  bool started_ = false;
  std::string carry_;      // a cut character from the end of the last piece
  std::string jis_carry_;  // the same before the ISO-2022-JP step
  JisSet jis_set_ = JIS_ASCII;
  std::string euc_;  // the EUC-JP form of the ISO-2022-JP piece being converted
  uint64_t replaced_ = 0;
};
