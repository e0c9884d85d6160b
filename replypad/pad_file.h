// The pad: a Shift-JIS text file (CR LF line ends) to which each run appends one entry,
// made from the chosen template with its placeholders filled in and the message quoted.
//
// The pad only grows. Before an entry is appended a single end-of-file byte 1Ah at the
// very end is removed, so that the entry does not lie behind it; when the entry cannot
// be written whole (a full disk, an I/O error) the pad is put back as it was, mark
// included, and a pad created for the entry is removed again.
//
// From open_pad until write_pad is done the run holds the pad's lock, a lock only this
// user can hold (text/file_lock.h: "<pad>.lock" beside the file the pad's name leads
// to), so that runs on one pad take turns: entries never interleave, and a run that puts
// the pad back cuts off only what it wrote itself. Nobody who may only read the pad can
// keep a run waiting. While the entry is appended every signal that can be held waits
// (a SIGTERM, SIGHUP or SIGINT then ends the run once the entry is whole), and the lock
// file holds the pad's journal (replypad/pad_journal.h), so that a run ended outright
// leaves nothing the next run does not take back: after any signal the pad holds its old
// entries and either the whole new entry or none of it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/file_lock.h"

// How long a run waits for another run to finish its entry (the user's own runs alone
// can hold the lock, each only while it appends).
constexpr int PAD_LOCK_WAIT_MS = 10000;

// The pad opened for an entry, held locked while the state lives.
struct PadState {
  bool ok = false;                 // the pad exists now, is locked and can be written
  std::string target;              // the pad's name after the user's own links
  std::unique_ptr<FileLock> lock;  // the pad's lock; its file holds the journal
  bool created = false;            // this run created the pad, and it is empty
  bool has_mark = false;           // the pad ends in a 1Ah
  long long size = 0;              // its length as found
  int fd = -1;                     // the pad, open for reading and writing

  PadState() = default;
  ~PadState();
  PadState(PadState&& other) noexcept;
  PadState& operator=(PadState&& other) = delete;
  PadState(const PadState&) = delete;
  PadState& operator=(const PadState&) = delete;
};

// Takes the pad's lock (waiting up to PAD_LOCK_WAIT_MS), takes back what a run ended
// outright left half done, and opens the pad, creating it empty when missing; never
// through a link planted by someone else, never waiting on a FIFO or device. When the
// lock file is not the user's own or another run holds the lock too long, `error` gets a
// line that says so (for standard error); other failures are silent.
PadState open_pad(const std::string& pad_name, std::string* error);

// What open_pad does before the pad is opened, for a run that only shows the pad: a half
// entry left by a run ended outright is taken back when the lock can be had.
void recover_pad(const std::string& pad_name);

// A template text line with "%no", "%ti", "%hn" and "%id" (any case) replaced by the
// fields of the title line. A "%" begins a placeholder of at most three bytes, ended
// early by a byte of 20h or below or by a double-byte character; one that matches none
// of the four is dropped.
std::string expand_template(std::string_view line);

// The entry for g_template: each text line expanded, and at each quote line ("$<")
// every line of the message, g_quoteString in front.
std::string build_pad_entry(const std::vector<std::string>& message_lines);

// Appends the entry for g_template to the pad (state from open_pad) and releases the
// lock. False, with the pad as it was before, when it cannot be written whole.
bool write_pad(PadState state, const std::vector<std::string>& message_lines);

// The editor command: `format` with each "%s" replaced by the pad's name quoted for the
// shell (with "./" in front when it begins with "-" or "+", so that no editor takes it
// for an option) and each "%%" by "%"; the rest as written.
std::string editor_command_line(const std::string& format, const std::string& pad_name);
