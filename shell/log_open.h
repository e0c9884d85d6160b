// Opening a log for reading, with the viewer's errors for what goes wrong.
#pragma once

#include <string>

#include "console/text_stream.h"

// Opens `name` for reading into `stream`. Returns 0, EXIT_ERROR_NO_FILE when there is no
// such file, or EXIT_ERROR_CANNOT_OPEN when it exists but cannot be read (a directory,
// no permission, a loop of links, ...).
int open_log_file(const std::string& name, TextStream& stream);
