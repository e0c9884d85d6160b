// Where a writer may be led: every file that either program writes in place (clips, the
// pad, the history) is reached through this, so that a link or a special file planted in
// a shared directory such as /tmp never makes it write anywhere else or wait.
//
// - resolve_links follows the symbolic links of a name to the file they end at, by the
//   kernel's protected-links rule: a link in a world-writable sticky directory that
//   belongs neither to this user nor to the directory's owner is not followed. The user's
//   own links, and links in directories only trusted users may write, are followed.
// - open_writable_file resolves the name so, then opens the file it ends at without
//   following a link (one made there in the meantime fails the open) and without waiting:
//   anything but a regular file (a FIFO, a device, a socket, a directory) is refused
//   before it is opened when the name shows it, and again on the open descriptor.
#pragma once

#include <string>
#include <sys/types.h>

// The file `path` names after its links: `*target` is set and true returned; false (errno
// EACCES) for a link the rule does not follow, ELOOP for a loop of links, or the error of
// a name that cannot be looked at. A name that does not exist (yet) is its own target.
bool resolve_links(const std::string& path, std::string* target);

// Opens `path` as above with open(2) `flags` (O_WRONLY or O_RDWR, O_CREAT, O_APPEND,
// O_TRUNC, O_EXCL) and `mode` for a file it creates. Returns the descriptor (close on
// exec, blocking again once open), or -1 with errno set: EACCES for a planted link, ELOOP
// for a link met at the last step, EISDIR for a directory, EINVAL for any other file that
// is not a regular one.
int open_writable_file(const std::string& path, int flags, mode_t mode);
