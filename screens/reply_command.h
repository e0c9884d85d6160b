// The reply command: one of the six reply keys in the reading screen hands the open
// message to the command configured for the log's kind (TNL_RES1 NIFTY, TNL_RES2
// ABC-NET, TNL_RES3 Awa-talk; none for the other kinds or when empty), normally kelpa.
//
// The message goes to a reply file of this run's own: its title line in full form (cut to
// 78 bytes), then its body lines (see body_lines_to_write). The file is created new,
// exclusively, mode 0600, no link followed: g_clipBase + ".tmp" when that name is free,
// else a name made beside it (g_clipBase + ".XXXXXX.tmp"), so that viewers sharing a stem
// never write, hand on or delete each other's file, and a file or link found at the name
// is left alone. The command runs as "COMMAND FILE ACTION" (the file name quoted for the
// shell) with the terminal handed to it, and the graphic screen cleared for it; afterwards
// the text screen is back exactly as it was and the file is deleted. The graphic screen
// is left empty: the screen that ran the command draws its frame on it again. A file that
// cannot be written whole runs nothing.
#pragma once

#include <cstdint>
#include <string>

// The action character of a reply key's scan code (E 0, R 1, W 2, M 3, U 4, D 5), or 0
// for any other scan code.
char reply_action(int scan);

// The configured command for the open log's kind, or nullptr when it has none.
const std::string* reply_command_text();

// The reply file's name when it is free: g_clipBase + ".tmp".
std::string reply_file_name();

// Writes the reply file for message i, created new as above, and returns its name; ""
// when it cannot be created or written whole (then no file is left).
std::string write_reply_file(uint32_t i);

// The command line for the configured command, the reply file and the action.
std::string reply_command_line(const std::string& command, const std::string& path, char action);

// What a reply key came to.
struct ReplyOutcome {
  bool ran = false;     // the command was run; its exit status is in `status`
  int status = 0;       // 127: not found, 126: not runnable, -1: no shell could be started
  std::string command;  // the command as configured
  std::string file;     // the reply file
  int file_error = 0;   // the errno of a reply file that could not be written (nothing ran)
};
// Nothing ran and nothing failed: the log's kind has no command.
inline bool reply_had_no_command(const ReplyOutcome& o) { return !o.ran && o.file_error == 0; }

// The whole reply for the key with scan code `scan` on message i.
ReplyOutcome run_reply_command(int scan, uint32_t i);
