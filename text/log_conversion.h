// Copying a log in another encoding into a spool file as Shift-JIS (text/log_transcoder.h),
// for open_input_file.
//
// A large log is converted in parts on threads of their own: it is cut into parts of at
// least part_size bytes, each ending just after the first byte splits_after takes at or
// past that size (so a part boundary never falls inside a character or an escape
// sequence), and each thread takes the next part not yet taken, reads it with pread and
// converts it with a transcoder that begins where the part does; for ISO-2022-JP, in the
// set the last designation before the part chose, looked for back from the part's start
// through the part before it (and, where that designates none, taken from that part's own
// start). A part's text is written into the spool at its place with pwrite, once the
// parts before it are converted and so their sizes known; one that grows long (a line of
// megabytes) is written out as it goes once its place is known. The spool's bytes and the
// count of 〓 are those of one transcoder over the whole log.
//
// Threads: the caller's thread starts the converting threads (text/thread_start.h), asks
// the hooks while they work, and joins them before it returns; the hooks are called on
// the caller's thread only. Each converting thread owns its part's transcoder and
// buffers. One mutex guards what the threads tell each other: the sizes and places of the
// parts, the ISO-2022-JP set at each part's start, the first failure and the count of
// threads still running; the bytes written and the count of 〓 are atomic.
#pragma once

#include <cstdint>

#include "text/input_file.h"
#include "text/log_encoding.h"

// How a conversion may be split among threads; the spool is the same either way.
struct ConversionSplit {
  unsigned threads = 0;       // threads that convert parts; below 2, no split
  uint64_t part_size = 0;     // bytes of a part at least (but of the last)
  uint64_t min_log_size = 0;  // a smaller log is converted on the caller's thread
};
// The split for this machine: a thread for each processor this process may run on, at
// most eight, parts of 2 MiB, logs of 4 MiB or more.
ConversionSplit machine_conversion_split();

// Reads the regular file `from` from offset 0 to its end and writes its text converted
// from `encoding` to the end of `to`, asking `hooks` as a stream copy does (progress
// with the bytes written so far). OPENED, NO_ROOM when the disk filled, ABANDONED, or
// CANNOT_OPEN on a read or write error or when the system has no conversion for the
// encoding. `replaced` receives the count of characters written as 〓.
InputOpen convert_into_spool(int from, int to, LogEncoding encoding, const InputCopyHooks& hooks,
                             uint64_t& replaced,
                             const ConversionSplit& split = machine_conversion_split());
