// The text fields of --grep rows: the Shift-JIS text of a title or a line, cut into
// pieces between characters and each piece written as BatchOutput writes a field, so
// that a row made on any thread is byte for byte the row BatchOutput writes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "shell/batch_output.h"
#include "text/sjis_fold.h"

// Bytes of text turned into one piece of a row at a time.
constexpr size_t GREP_PIECE = 1000;

// Hands the Shift-JIS text to put(piece, length) in pieces cut between characters, each
// in a buffer of TEXT_MAX bytes that put may change.
template <typename Put>
void for_each_grep_piece(std::string_view sjis, Put put) {
  const auto* p = reinterpret_cast<const unsigned char*>(sjis.data());
  for (size_t k = 0; k < sjis.size();) {
    size_t n = 0;
    while (k + n < sjis.size() && n < GREP_PIECE)
      n += sjis_char_length(p + k + n, sjis.size() - k - n);
    char piece[BatchOutput::TEXT_MAX];
    std::memcpy(piece, sjis.data() + k, n);
    put(piece, n);
    k += n;
  }
}

// Appends the Shift-JIS text to `out` as BatchOutput writes it as fields (`raw`, and
// ascii_is_utf8 as sjis_ascii_is_utf8 says for a run without --raw), on any thread.
void append_grep_text(std::string& out, std::string_view sjis, bool raw, bool ascii_is_utf8);

// Appends the decimal n and the byte `after`.
void append_grep_number(std::string& out, uint64_t n, char after);

// Appends the head of a row: the file name as shown, the message's index and the line's
// number, each followed by a tab.
void append_grep_head(std::string& out, std::string_view name, uint64_t index,
                      uint64_t line_number);

// Writes bytes that are already what goes out (the file name, numbers, rows made by
// append_grep_text).
inline void put_grep_bytes(BatchOutput& out, std::string_view bytes) {
  for (size_t k = 0; k < bytes.size(); k += BatchOutput::ROW_ROOM) {
    const size_t n = std::min(BatchOutput::ROW_ROOM, bytes.size() - k);
    char* o = out.begin_row();
    std::memcpy(o, bytes.data() + k, n);
    out.end_row(o + n);
  }
}
