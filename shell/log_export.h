// tanlog --export: every message of a log written for other tools, one record after the
// other (see shell/export_records.h). The records are made on worker threads, a range of
// messages each, each worker reading the log through a stream of its own, and written in
// order (shell/range_writer.h), so that the memory used is the title index, the threads
// and a few chunks of output for each worker, whatever the size of the log.
#pragma once

#include <string_view>

#include "shell/range_writer.h"

enum class ExportFormat { JSONL, MBOX };

// "jsonl" or "mbox"; false for anything else.
bool parse_export_format(std::string_view name, ExportFormat& format);

enum class ExportEnd { DONE, WRITE_FAILED, NO_MEMORY };

// How the records are made: by `threads` workers (at most one for each range the log
// has; with one, on the caller's thread), the log cut into `ranges`.
struct ExportSplit {
  unsigned threads = 1;
  RangeSplit ranges;
};
// A worker for each processor this process may run on, as many as a split scan takes.
ExportSplit machine_export_split();

// Lets the threads of the process take memory from heaps of their own (the program
// otherwise gives them one to share: shell/tanlog_main.cpp): the workers allocate for
// every record they make, and would each wait for the others on the one heap's lock. The
// C library fixes the number of heaps when a thread first needs one, so this is called
// before any thread starts (before the log is opened: a packed log starts one).
void give_workers_heaps();

// Writes every message of the open, indexed log (g_logFile, g_kind, g_oldNifty and the
// title index) to the descriptor fd, its threads built first (logindex/message_threads.h).
// A NIFTY message takes the date of the room line before it (yy/mm/dd at bytes 59-66 of a
// section line). WRITE_FAILED when a write failed (errno set), NO_MEMORY when the threads
// could not be built or a worker ran out of memory. The output is the same whatever the
// split.
ExportEnd export_messages(ExportFormat format, int fd, std::string_view log_name,
                          const ExportSplit& split = machine_export_split());
