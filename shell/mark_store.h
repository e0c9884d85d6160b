// The open log's read marks and flags (logindex/read_marks.h) kept between runs, with read
// marks on (TNL_READ_MARKS) and a history place (g_historyPath): a file a log beside the
// history, "tnl_mark_HASH.dat" with HASH the FNV-1a hash of the log's name as it was
// opened (g_fileName) in 16 hexadecimal digits, in the form of logindex/mark_file.h.
// Like the history it is reached through the user's own links, changed under a lock only
// this user can hold and replaced whole or not at all (text/state_file.h), so a run
// killed at any moment leaves the file before or after its change. Two runs on one log
// at once each put only their own changes into the file, so neither loses the other's.
#pragma once

#include <string>

#include "logindex/read_marks.h"

// The marks file of the log named `log_name` when the history is `history_path`; empty
// when there is no history place.
std::string marks_path(const std::string& history_path, const std::string& log_name);

// Sets g_messageMarks for the open log: every message unread, then what its file keeps.
// When marks kept could not be placed (a log rewritten since), `note` gets the result
// row's text that says so; else it is left empty. Returns the marks as loaded: what a
// save finds this run's changes by.
MessageMarks load_marks(std::string* note);

// Writes the open log's marks to its file, merged with the file as it is by then: under
// the lock the file is read again and only the marks this run has changed since `base`
// (the marks as loaded, or as last saved) are put over it, each message's read mark and
// flag on their own, so that what another run on the log saved meanwhile stays. Messages
// the file holds nothing for (it is missing, or was written for the log before it was
// rewritten) keep this run's marks. `base` and g_messageMarks become what was written.
// False when the file was not replaced (or marks are not kept); true without writing
// when there is nothing to keep them in.
bool save_marks(MessageMarks& base);
