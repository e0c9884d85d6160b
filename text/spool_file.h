// The temporary files a log that cannot be read in place is copied into: unlinked at once,
// in $TMPDIR (else /tmp), so that nothing is left behind and no name reaches them. A
// copy is bounded by the free space there: a write that finds the disk full says so, so
// that the open fails naming the directory instead of reading a cut copy as the whole log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The directory spooled copies go to: $TMPDIR when set and not empty, else /tmp.
std::string spool_directory();

// A new temporary file in spool_directory() that no name reaches, open for reading and
// writing; -1 (errno set) when it cannot be made.
int open_spool_file();

enum class SpoolWrite {
  WRITTEN,
  NO_ROOM,  // the disk (or the quota, or the largest file size) is full
  FAILED,   // any other write error
};

// Writes all n bytes at the descriptor's offset.
SpoolWrite write_spool(int fd, const char* p, size_t n);
// Writes all n bytes at `offset` in the file, leaving the descriptor's offset as it is;
// threads may write their parts of one file so side by side.
SpoolWrite write_spool_at(int fd, const char* p, size_t n, uint64_t offset);
