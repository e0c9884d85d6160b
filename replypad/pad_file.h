// The pad: a Shift-JIS text file (CR LF line ends) to which each run appends one entry,
// made from the chosen template with its placeholders filled in and the message quoted.
//
// The pad only grows. Before an entry is appended a single end-of-file byte 1Ah at the
// very end is removed, so that the entry does not lie behind it; when the entry cannot
// be written whole (a full disk, an I/O error) the pad is put back as it was, mark
// included, and a pad created for the entry is removed again.
//
// From strip_eof_mark until write_pad is done the pad is held open with an exclusive
// lock (flock), so that runs on one pad take turns: entries never interleave, and a run
// that puts the pad back cuts off only what it wrote itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// What strip_eof_mark found and did, for write_pad to undo it on failure; while it lives
// it holds the pad open and locked.
struct PadState {
  bool ok = false;            // the pad exists now, is locked and can be written
  bool created = false;       // this run created it, and it is still empty
  bool mark_removed = false;  // a trailing 1Ah was cut off
  long long size = 0;         // its length afterwards: where the entry begins
  int fd = -1;                // the pad, open and locked; closed with the state

  PadState() = default;
  ~PadState();
  PadState(PadState&& other) noexcept;
  PadState& operator=(PadState&& other) = delete;
  PadState(const PadState&) = delete;
  PadState& operator=(const PadState&) = delete;
};

// Opens the pad, creating it empty when missing, waits for its lock and removes one
// trailing 1Ah byte.
PadState strip_eof_mark(const std::string& pad_name);

// A template text line with "%no", "%ti", "%hn" and "%id" (any case) replaced by the
// fields of the title line. A "%" begins a placeholder of at most three bytes, ended
// early by a byte of 20h or below or by a double-byte character; one that matches none
// of the four is dropped.
std::string expand_template(std::string_view line);

// The entry for g_template: each text line expanded, and at each quote line ("$<")
// every line of the message, g_quoteString in front.
std::string build_pad_entry(const std::vector<std::string>& message_lines);

// Appends the entry for g_template to the pad (state from strip_eof_mark) and releases
// the lock. False, with the pad as it was before strip_eof_mark, when it cannot be
// written whole.
bool write_pad(const std::string& pad_name, PadState state,
               const std::vector<std::string>& message_lines);

// The editor command: `format` with each "%s" replaced by the pad's name quoted for the
// shell (with "./" in front when it begins with "-" or "+", so that no editor takes it
// for an option) and each "%%" by "%"; the rest as written.
std::string editor_command_line(const std::string& format, const std::string& pad_name);
