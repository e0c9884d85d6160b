// The pad's journal: what a run is about to do to the pad, kept in the pad's lock file
// (text/file_lock.h, "<pad>.lock", only this user's) while it appends an entry, so that
// when a run is ended outright in the middle (SIGKILL, a crash) the next run takes the
// half entry back and the pad holds its old entries again.
//
// The journal is one record of JOURNAL_RECORD_SIZE bytes, text: "pending" and the pad's
// device, inode, START, MARK, CREATED and END in decimal while a run appends, "idle"
// otherwise (anything that does not read as a pending record counts as idle). It is
// written whole before the pad is touched and made idle once the entry is whole (or
// taken back), each by one write of the record over the one before, so that the file
// keeps its size and a full disk does not stop the next run.
//
// Taking back is done only while the pad is as such a run may have left it: the same
// file, its length from START to just below END. The pad is then cut to START and the
// end-of-file byte put back when the run had cut one off, or removed when the run had
// created it. A pad of END bytes holds the entry whole and is kept; a pad of any other
// length, or another file at the name, has been changed since, and is left alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t JOURNAL_RECORD_SIZE = 128;
// The end-of-file byte a pad may end in.
constexpr char PAD_EOF_MARK = 0x1A;

struct PadJournal {
  uint64_t device = 0;
  uint64_t inode = 0;
  long long start = 0;   // the pad's length with the mark cut off: where the entry begins
  bool mark = false;     // a 1Ah was at `start` and is cut off before the entry
  bool created = false;  // the run created the pad (then `start` is 0)
  long long end = 0;     // the pad's length once the entry is whole
};

// Writes `journal` as the pending record into the journal file `fd`; false when it
// could not be written whole (then nothing may be done to the pad).
bool write_pending(int fd, const PadJournal& journal);
// Makes the journal idle; false when that could not be written.
bool write_idle(int fd);
// The pending record in `fd`; false when the journal is idle.
bool read_pending(int fd, PadJournal* journal);

// Takes back the half entry that a run named by the journal in `fd` left in the pad
// `target` (a resolved name), as above, and makes the journal idle. False when a half
// entry could not be taken back (the journal stays pending then, and the pad must not be
// written).
bool roll_back_half_entry(const std::string& target, int fd);

// Cuts the pad `pad_fd` (named `target`) back to what `journal` says it was: the bytes
// from `start` cut off, the mark written again, a pad the run created removed as long as
// the name still leads to it. False when the pad could not be cut.
bool take_back_entry(const std::string& target, int pad_fd, const PadJournal& journal);
