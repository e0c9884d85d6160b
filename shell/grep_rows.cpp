/*
 * Builds the text, number and head parts of a --grep row by appending to a caller's string, so
 * rows can be put together without a BatchOutput object.
 */
#include "shell/grep_rows.h"

void append_grep_text(std::string& out, std::string_view sjis, bool raw, bool ascii_is_utf8) {
  // A text of one piece (nearly every one) is made in place at the string's end.
  if (sjis.size() <= GREP_PIECE) {
    // BatchOutput::field gets a copy, as it may change the bytes it is given.
    char piece[BatchOutput::TEXT_MAX];
    std::memcpy(piece, sjis.data(), sjis.size());
    const size_t from = out.size();
    // Grown first, since resize may move the string and `o` must point into its final place; the
    // second resize drops the unused room.
    out.resize(from + BatchOutput::ROW_ROOM);
    char* o = out.data() + from;
    const char* end =
        BatchOutput::field(o, piece, sjis.size(), BatchOutput::TEXT_MAX, raw, ascii_is_utf8);
    out.resize(from + static_cast<size_t>(end - o));
    return;
  }
  for_each_grep_piece(sjis, [&](char* piece, size_t n) {
    char field[BatchOutput::ROW_ROOM];
    const char* end =
        BatchOutput::field(field, piece, n, BatchOutput::TEXT_MAX, raw, ascii_is_utf8);
    out.append(field, static_cast<size_t>(end - field));
  });
}

void append_grep_number(std::string& out, uint64_t n, char after) {
  // A uint64_t has at most 20 digits, so with `after` 21 of the 24 bytes are used.
  char digits[24];
  char* end = write_decimal(digits, n);
  *end++ = after;
  out.append(digits, static_cast<size_t>(end - digits));
}

void append_grep_head(std::string& out, std::string_view name, uint64_t index,
                      uint64_t line_number) {
  out += name;
  out += '\t';
  append_grep_number(out, index, '\t');
  append_grep_number(out, line_number, '\t');
}
