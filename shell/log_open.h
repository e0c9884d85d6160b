// Opening a log for reading, with the viewer's errors for what goes wrong.
//
// Any name is opened without blocking (see console/input_file.h): a regular file is read
// where it is; a pipe, a FIFO, "-" (standard input) or a ".gz" file is first copied whole
// into an unlinked temporary file; a directory, device or socket cannot be opened.
#pragma once

#include <string>
#include <string_view>

#include "console/input_file.h"
#include "console/text_stream.h"

// Result of open_log_file when the copy of a stream was abandoned through its hook.
constexpr int LOG_OPEN_ABANDONED = -1;

// Opens `name` for reading into `stream`. Returns 0, EXIT_ERROR_NO_FILE when there is no
// such file, EXIT_ERROR_CANNOT_OPEN when it exists but cannot be read (a directory, a
// device, no permission, a loop of links, bad gzip data, no room for the copy, ...), or
// LOG_OPEN_ABANDONED.
int open_log_file(const std::string& name, TextStream& stream, const InputCopyHooks& hooks = {});

// The name a log's kind is decided from: the name without a final ".gz".
std::string_view log_kind_name(std::string_view name);
