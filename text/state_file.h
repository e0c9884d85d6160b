// Small state files that the user's runs share (the recent-files history, the search
// texts): reached through the user's own links (resolve_links in text/writable_file.h
// names the file), changed under a lock only this user can hold (text/file_lock.h), so
// that two runs change the file one after the other, and replaced whole or not at all.
//
// replace_state_file writes the new text in text mode (LF as CR LF) to a file beside the
// old one and has it put on the disk before it takes the old one's place
// (text/replacement_file.h): a full disk or any failure leaves the old file as it was,
// the file's mode is kept, and a file the user may not write (no permission, or no write
// bit at all) is left as it is.
#pragma once

#include <string>
#include <string_view>

// How long a run waits for the lock of a state file that another run holds: another run
// holds it only while it rewrites a small file.
constexpr int STATE_FILE_LOCK_WAIT_MS = 3000;

// Replaces `target` (a resolved name) with `text`. False when nothing was changed.
bool replace_state_file(const std::string& target, std::string_view text);
