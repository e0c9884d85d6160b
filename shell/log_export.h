// tanlog --export: every message of a log written for other tools, one record after the
// other (see shell/export_records.h), so that the memory used is the title index and one
// message, whatever the size of the log.
#pragma once

#include <string_view>

enum class ExportFormat { JSONL, MBOX };

// "jsonl" or "mbox"; false for anything else.
bool parse_export_format(std::string_view name, ExportFormat& format);

// Writes every message of the open, indexed log (g_logFile, g_kind, g_oldNifty and the
// title index) to the descriptor fd. False when a write failed (errno set).
bool export_messages(ExportFormat format, int fd, std::string_view log_name);
