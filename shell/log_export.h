// tanlog --export: every message of a log written for other tools, one record after the
// other (see shell/export_records.h), so that the memory used is the title index and one
// message, whatever the size of the log.
#pragma once

#include <string_view>

enum class ExportFormat { JSONL, MBOX };

// "jsonl" or "mbox"; false for anything else.
bool parse_export_format(std::string_view name, ExportFormat& format);

enum class ExportEnd { DONE, WRITE_FAILED, NO_MEMORY };

// Writes every message of the open, indexed log (g_logFile, g_kind, g_oldNifty and the
// title index) to the descriptor fd, its threads built first (logindex/message_threads.h).
// A NIFTY message takes the date of the room line before it (yy/mm/dd at bytes 59-66 of a
// section line). WRITE_FAILED when a write failed (errno set), NO_MEMORY when the threads
// could not be built.
ExportEnd export_messages(ExportFormat format, int fd, std::string_view log_name);
