#include "shell/grep_rows.h"

void append_grep_text(std::string& out, std::string_view sjis, bool raw, bool ascii_is_utf8) {
  for_each_grep_piece(sjis, [&](char* piece, size_t n) {
    char field[BatchOutput::ROW_ROOM];
    const char* end =
        BatchOutput::field(field, piece, n, BatchOutput::TEXT_MAX, raw, ascii_is_utf8);
    out.append(field, static_cast<size_t>(end - field));
  });
}
