// The marks of a log kept between runs (logindex/read_marks.h): what a marks file holds,
// and how its marks are put back on the log as it is now.
//
// The file is text, one item a line (a CR before the LF is allowed):
//   tanlog-marks 1                  the format and its version
//   log NAME                        the log's name as it was opened
//   titles N                        the messages the marks are for
//   anchor INDEX OFFSET HASH        (several) a title of those N: its index, the byte
//                                   offset of its title line and the FNV-1a hash of the
//                                   titles since the anchor before (each one's offset in
//                                   8 bytes, lowest first, and its title line without its
//                                   line end), all three in hexadecimal
//   read HEX                        the read bits, 64 a word, each word 16 hexadecimal
//   flag HEX                        digits, the first word (messages 0-63) first, the
//                                   lowest bit message 0
//   end
// Anchors stand at every ANCHOR_STEP-th title and at the last one, in rising order, so
// every title line is read when the file is written and when it is put back (as the
// threads read them), and the file takes about N / 4 bytes (a log of 100,000 messages:
// 50 KB).
// A file that is not whole (no "end"), of another version or name, or with a line that
// does not read as above is ignored: the log starts unmarked.
//
// Putting the marks back: the anchors are looked at in order while each one's title is
// still there (the log holds that index at that offset, and the titles since the anchor
// before give that hash).
// The marks of the titles up to the last such anchor are placed; a log that has grown at
// its end keeps them all (its new messages unread), a log rewritten before its end drops
// those past the first anchor that no longer fits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr uint32_t ANCHOR_STEP = 1024;

// What became of the marks of a file.
struct MarksPlaced {
  bool usable = false;   // the file was whole and for this log
  uint32_t kept = 0;     // messages whose marks were placed
  uint32_t dropped = 0;  // messages of the file whose marks could not be placed
};

struct MessageMarks;

// The file's text for `marks` of the open log (g_messageMarks when not named), named
// `log_name`, whose title lines are read from g_logFile.
std::string mark_file_text(const MessageMarks& marks, const std::string& log_name);
std::string mark_file_text(const std::string& log_name);

// Puts the marks of `text` on g_messageMarks (reset to the open log's g_titleCount first).
MarksPlaced place_marks(std::string_view text, const std::string& log_name);
// Puts the marks `text` holds for the titles that still stand over those of `marks`
// (marks for the open log's g_titleCount messages), leaving the marks of the other
// messages as they were; `marks` is left whole when the file is not usable.
MarksPlaced place_marks_over(std::string_view text, const std::string& log_name,
                             MessageMarks& marks);

// The FNV-1a hash of `bytes` (title lines here, and the log names the files are named
// by), going on from the hash `h` of the bytes before them.
constexpr uint64_t FNV1A_START = 14695981039346656037ULL;
uint64_t fnv1a_hash(std::string_view bytes, uint64_t h = FNV1A_START);
