// Key lookups over the text loaded into a memory block (a definition file).
//
// A setting line is a line whose first non-blank bytes (blank: space or TAB) are the key,
// compared byte for byte, case-sensitive; a key matches any line that begins with it, and
// the first matching line wins. A value ends at the line end (CR, LF or both), at a NUL
// or at the end of the loaded text. Positions are byte positions in the block; the
// lookups never look past the loaded text, which also ends at its first NUL byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/memory_blocks.h"

// The value of the first line from `start` on that begins with `key`: the bytes after the
// key up to the line end or a ';' (a comment), TABs dropped, spaces kept. Returns a
// non-zero position when found (just past the ';', or the start of the next line), 0
// when not found, and then `value` is left unchanged.
size_t find_setting(BlockHandle handle, size_t start, std::string_view key, std::string& value);
// The same into a buffer of `size` bytes: a longer value is cut (never in the middle of a
// double-byte character) and the buffer always ends with a NUL.
size_t find_setting(BlockHandle handle, size_t start, std::string_view key, char* value,
                    size_t size);

// As find_setting, with the value unfiltered: every byte up to the line end, TABs and ';'
// included. Returns the start of the next line when found, 0 when not found.
size_t find_raw_setting(BlockHandle handle, size_t start, std::string_view key, std::string& value);
size_t find_raw_setting(BlockHandle handle, size_t start, std::string_view key, char* value,
                        size_t size);

constexpr size_t BLOCK_LINE_MAX = 127;

// The line at `position`, up to its end, cut at BLOCK_LINE_MAX bytes (never in the middle
// of a double-byte character). Returns the start of the next line, or the end of the
// loaded text when no line end follows.
size_t read_block_line(BlockHandle handle, size_t position, std::string& line);
// The same into a buffer of `size` bytes (at most size - 1 bytes and a NUL).
size_t read_block_line(BlockHandle handle, size_t position, char* line, size_t size);

// True when the setting's word `value` is `word` (ASCII), letters in either case: the
// words of a setting's choices (auto, kana, off; spd, none) are taken so.
bool setting_word_is(std::string_view value, std::string_view word);
