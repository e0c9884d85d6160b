// The encodings a log is read in, and how they are told apart from its first bytes (the
// others are converted into Shift-JIS (CP932), the one form the rest of the viewer reads,
// by text/log_transcoder.h).
//
// The guess looks at a sample: a megabyte from the first byte that is no ASCII character
// (8-bit, or ESC), as the ASCII before it reads alike in every encoding; that byte is
// looked for up to 64 MiB into the file, and a file whose first 64 MiB are ASCII is read
// as Shift-JIS. In the sample a UTF-8 byte-order mark, or text that is valid UTF-8 with at
// least one multibyte character, is UTF-8; 7-bit text with a JIS designation (ESC $ B,
// ESC $ @, ESC ( I, ESC $ ( D, or JIS X 0213's ESC $ ( O, Q, P) is ISO-2022-JP; text
// whose 8-bit bytes all pair up as EUC-JP, and that either is no valid Shift-JIS (a byte
// that is no lead byte, or a pair CP932 does not define: text/sjis.h is_cp932_pair) or
// reads as EUC kana and punctuation often enough, is EUC-JP; anything else is Shift-JIS.
// Ordinary Shift-JIS text (its hiragana, katakana, punctuation and most kanji lead with
// 81h-9Fh) is neither valid UTF-8 nor valid EUC-JP, so it is never taken for either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class LogEncoding { AUTO, SJIS, UTF8, EUCJP, JIS };

// How much of a log the guess looks at, from its first byte that is no ASCII character.
inline constexpr size_t ENCODING_SAMPLE_SIZE = 1024 * 1024;
// How far into a file that byte is looked for: as far as a log may run in English before
// its Japanese begins, and no more than a moment's reading.
inline constexpr size_t ENCODING_SEARCH_LIMIT = 64 * 1024 * 1024;

// "auto", "sjis", "utf8", "eucjp", "jis", any case, and the usual spellings
// ("shift_jis", "cp932", "utf-8", "euc-jp", "iso-2022-jp"). False for anything else.
bool parse_log_encoding(std::string_view name, LogEncoding& encoding);
// "Shift-JIS", "UTF-8", "EUC-JP", "ISO-2022-JP" ("auto" for AUTO).
const char* log_encoding_label(LogEncoding encoding);

// The encoding of a log that begins with `sample` (cut anywhere), as described above.
LogEncoding guess_log_encoding(std::string_view sample);

// The encoding of the file at `path`, guessed from the ENCODING_SAMPLE_SIZE bytes from its
// first byte that is no ASCII character (looked for in its first ENCODING_SEARCH_LIMIT
// bytes); Shift-JIS for a file that is missing, empty, ASCII that far or cannot be read.
// Opened without waiting (a FIFO in its place reads as empty).
LogEncoding guess_file_encoding(const std::string& path);
// The same for the regular file open as `fd` (read from offset 0, whatever its position).
// The first ENCODING_PREFIX_SIZE bytes of the sample are read first: when, up to their
// last LF, they already rule out every encoding but Shift-JIS (as ordinary Shift-JIS text
// does at once), the rest of the sample cannot change the guess and is not read.
inline constexpr size_t ENCODING_PREFIX_SIZE = 64 * 1024;
LogEncoding guess_descriptor_encoding(int fd);
// Whether every sample that begins with `prefix` (which ends with an LF) is guessed to be
// Shift-JIS: it holds an 8-bit byte (no JIS), no byte-order mark, and bytes that are
// neither UTF-8 nor EUC-JP.
bool prefix_settles_sjis(std::string_view prefix);

// The length of a UTF-8 byte-order mark at the start of `text` (0 or 3).
size_t utf8_bom_length(std::string_view text);
